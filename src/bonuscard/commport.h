// The card terminal's serial port, as the front desk drives it.
//
// CommPort is the serial-port component the main screen holds, with the
// members the terminal operations use: set `commport` (port number 1..9)
// and `settings` ("9600,n,8,1"), portopen(), send with output() or through
// the byte buffer (datainit(), dataadd(n), datasend()), count and take the
// received bytes with inbuffercount() and input1(), portclose().
//
// Everything waits on the calling thread: the exchanges pause between polls
// with wait_for_bytes() (which comes back early when bytes arrive) and
// pause(). No event loop is needed and none is run.
//
// QtCommPort is the real one over QSerialPort. Port number N is the device
// "COM<N>" on Windows. Elsewhere it is the path in the environment variable
// VELMO_COMPORT_<N> when that is set (a pseudo-terminal of the card-terminal
// simulator, a USB adapter such as /dev/ttyUSB0), else /dev/ttyS<N-1>.
// A settings string that does not parse, or a port that will not open,
// leaves the port closed with a warning in the log; nothing throws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::card {

// "9600,n,8,1": baud, parity letter (n e o m s, either case), data bits
// 5..8, stop bits 1, 1.5 or 2. Blanks around the parts are allowed.
struct PortSettings {
  int baud = 9600;
  char parity = 'n';
  int data_bits = 8;
  int stop_tenths = 10;  // 10, 15 or 20
};
std::optional<PortSettings> parse_port_settings(std::string_view text);

// The device that port number N stands for on this machine.
std::string port_device(int number);

class CommPort {
 public:
  virtual ~CommPort() = default;

  int commport = 0;       // set before portopen()
  std::string settings;   // set before portopen()

  virtual bool portopen() = 0;       // false (and a log line) when it did not open
  virtual void portclose() = 0;
  virtual bool is_open() const = 0;

  // Sends the bytes at once, unchanged.
  virtual void output(std::string_view bytes) = 0;
  // Received bytes waiting to be taken.
  virtual int inbuffercount() = 0;
  // Takes every waiting received byte.
  virtual std::string input1() = 0;

  // The outgoing byte buffer.
  void datainit() { buffer_.clear(); }
  void dataadd(int n) { buffer_ += static_cast<char>(n & 0xFF); }
  void datasend() { output(buffer_); }

  // Waits until every byte sent has left the port for the line (on a real
  // port the driver still holds them after output() for their time on the
  // wire: 57 bytes take 59 ms at 9600 baud).
  virtual void drain() {}
  // Milliseconds `bytes` bytes take on the line at the port's speed
  // (rounded up); 0 for a port without a line speed.
  virtual int wire_ms(size_t bytes) const {
    (void)bytes;
    return 0;
  }

  // Waits up to `ms` milliseconds, coming back as soon as bytes arrive.
  virtual void wait_for_bytes(int ms) = 0;
  // Waits `ms` milliseconds.
  virtual void pause(int ms) = 0;
  // Milliseconds a received answer may pause between two of its bytes
  // before it counts as complete (a few character times at the port's
  // speed, and no less than a USB adapter's delivery interval).
  virtual int byte_gap_ms() const { return 2; }

 private:
  std::string buffer_;
};

class QtCommPort final : public CommPort {
 public:
  QtCommPort();
  ~QtCommPort() override;

  bool portopen() override;
  void portclose() override;
  bool is_open() const override;
  void output(std::string_view bytes) override;
  int inbuffercount() override;
  std::string input1() override;
  void wait_for_bytes(int ms) override;
  void pause(int ms) override;
  int byte_gap_ms() const override;
  void drain() override;
  int wire_ms(size_t bytes) const override;

  // The device portopen() used or would use.
  std::string device() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::card

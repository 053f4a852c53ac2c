#include "bonuscard/commport.h"
#include "bonuscard/line_drain.h"

#include <QSerialPort>
#include <QThread>
#include <QtGlobal>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace velmo::card {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<int> whole_number(std::string_view s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<PortSettings> parse_port_settings(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(trimmed(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  PortSettings s;
  const auto baud = whole_number(parts[0]);
  if (!baud || *baud < 50 || *baud > 4'000'000) return std::nullopt;
  s.baud = *baud;
  if (parts[1].size() != 1) return std::nullopt;
  s.parity = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
  if (std::string_view("neoms").find(s.parity) == std::string_view::npos) return std::nullopt;
  const auto bits = whole_number(parts[2]);
  if (!bits || *bits < 5 || *bits > 8) return std::nullopt;
  s.data_bits = *bits;
  if (parts[3] == "1") s.stop_tenths = 10;
  else if (parts[3] == "1.5") s.stop_tenths = 15;
  else if (parts[3] == "2") s.stop_tenths = 20;
  else return std::nullopt;
  return s;
}

std::string port_device(int number) {
#ifdef Q_OS_WIN
  return "COM" + std::to_string(number);
#else
  const std::string var = "VELMO_COMPORT_" + std::to_string(number);
  if (const char* path = std::getenv(var.c_str()); path && *path) return path;
  return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

struct QtCommPort::Impl {
  QSerialPort port;
  PortSettings in_force;
};

QtCommPort::QtCommPort() : impl_(std::make_unique<Impl>()) {}
QtCommPort::~QtCommPort() { portclose(); }

std::string QtCommPort::device() const { return port_device(commport); }

bool QtCommPort::portopen() {
  portclose();
  const auto parsed = parse_port_settings(settings);
  if (!parsed) {
    qWarning("card terminal: port settings \"%s\" are not baud,parity,data bits,stop bits "
             "(e.g. 9600,n,8,1); the terminal stays off",
             settings.c_str());
    return false;
  }
  if (commport < 1 || commport > 9) {
    qWarning("card terminal: port number %d is not 1 to 9; the terminal stays off", commport);
    return false;
  }
  QSerialPort& p = impl_->port;
  p.setPortName(QString::fromStdString(device()));
  if (!p.open(QIODevice::ReadWrite)) {
    qWarning("card terminal: cannot open port %d (%s): %s", commport, device().c_str(),
             qPrintable(p.errorString()));
    return false;
  }
  QSerialPort::Parity parity = QSerialPort::NoParity;
  switch (parsed->parity) {
    case 'e': parity = QSerialPort::EvenParity; break;
    case 'o': parity = QSerialPort::OddParity; break;
    case 'm': parity = QSerialPort::MarkParity; break;
    case 's': parity = QSerialPort::SpaceParity; break;
    default: break;
  }
  const QSerialPort::StopBits stop = parsed->stop_tenths == 20   ? QSerialPort::TwoStop
                                     : parsed->stop_tenths == 15 ? QSerialPort::OneAndHalfStop
                                                                 : QSerialPort::OneStop;
  const bool ok = p.setBaudRate(parsed->baud) &&
                  p.setDataBits(static_cast<QSerialPort::DataBits>(parsed->data_bits)) &&
                  p.setParity(parity) && p.setStopBits(stop) &&
                  p.setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    qWarning("card terminal: port %d (%s) refuses the settings \"%s\": %s", commport, device().c_str(),
             settings.c_str(), qPrintable(p.errorString()));
    p.close();
    return false;
  }
  impl_->in_force = *parsed;
  p.clear();
  return true;
}

void QtCommPort::portclose() {
  if (impl_->port.isOpen()) impl_->port.close();
}

bool QtCommPort::is_open() const { return impl_->port.isOpen(); }

namespace {
// Qt's write buffer handed to the driver: at most the bytes' time on the
// wire and a margin per wait.
void to_driver(QSerialPort& p, const CommPort& port) {
  while (p.bytesToWrite() > 0)
    if (!p.waitForBytesWritten(200 + port.wire_ms(size_t(p.bytesToWrite())))) break;
}
}  // namespace

void QtCommPort::output(std::string_view bytes) {
  QSerialPort& p = impl_->port;
  if (!p.isOpen() || bytes.empty()) return;
  p.write(bytes.data(), qint64(bytes.size()));
  // Into the driver at once, so the bytes of one frame follow each other on
  // the line; drain() waits until they have left it.
  to_driver(p, *this);
}

int QtCommPort::inbuffercount() {
  QSerialPort& p = impl_->port;
  if (!p.isOpen()) return 0;
  p.waitForReadyRead(0);
  return int(p.bytesAvailable());
}

std::string QtCommPort::input1() {
  QSerialPort& p = impl_->port;
  if (!p.isOpen()) return {};
  p.waitForReadyRead(0);
  const QByteArray b = p.readAll();
  return std::string(b.constData(), size_t(b.size()));
}

void QtCommPort::wait_for_bytes(int ms) {
  QSerialPort& p = impl_->port;
  if (!p.isOpen()) {
    QThread::msleep(ulong(ms));
    return;
  }
  if (p.bytesAvailable() > 0) return;
  p.waitForReadyRead(ms);
}

void QtCommPort::pause(int ms) { QThread::msleep(ulong(ms)); }

namespace {
// Bits one character takes on the line: start, data, parity, stop bits.
int character_bits(const PortSettings& s) {
  return 1 + s.data_bits + (s.parity == 'n' ? 0 : 1) + (s.stop_tenths + 9) / 10;
}
}  // namespace

int QtCommPort::byte_gap_ms() const {
  // Three character times, and at least 16 ms: a USB serial adapter hands
  // its received bytes on in bursts (every 16 ms by default), and a busy
  // desk computer may look at the port late; a shorter quiet gap would cut
  // a longer answer (a read's 51 bytes take 53 ms at 9600 baud) in two.
  const PortSettings& s = impl_->in_force;
  const int ms = (3 * character_bits(s) * 1000 + s.baud - 1) / s.baud;
  return ms < 16 ? 16 : ms;
}

int QtCommPort::wire_ms(size_t bytes) const {
  const PortSettings& s = impl_->in_force;
  const long long bits = (long long)bytes * character_bits(s);
  return int((bits * 1000 + s.baud - 1) / s.baud);
}

void QtCommPort::drain() {
  QSerialPort& p = impl_->port;
  if (!p.isOpen()) return;
  // Out of Qt's buffer into the driver's, then out of the driver's onto the
  // line.
  to_driver(p, *this);
  drain_line(std::intptr_t(p.handle()));
}

}  // namespace velmo::card

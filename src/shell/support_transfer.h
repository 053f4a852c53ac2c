// The file exchange of the remote support panel with the maker's support
// file server.
//
// FtpClient is the transfer component: a small FTP client over one control
// connection and one passive data connection per transfer (USER, PASS,
// TYPE I, PASV, STOR or RETR, QUIT). One transfer at a time runs in the
// background of the event loop; it ends with finished() or with error()
// carrying a number, the step that failed and the line of the client where
// it was noticed. The number is the server's reply code when the server
// refused, otherwise 12000 + the socket's error, 12002 for a time-out and
// 12003 for a local file that cannot be read or written.
//
// What is safe to rely on:
// - the data connection goes to the host of the control connection, never
//   to an address named in the server's PASV reply;
// - a received file is written aside and put in place only when the whole
//   file has arrived; a failed receive leaves the old file as it was;
// - remote names are built from a plain file name (no folder part, no "..",
//   no control characters), so a path cannot leave the slot's folder on the
//   server or add commands to the conversation;
// - the password is sent only as the PASS command and never appears in an
//   error, a message or a log.
//
// Server and port are build settings (VELMO_SUPPORT_FTP_HOST,
// VELMO_SUPPORT_FTP_PORT); the login is a setting of the installation:
// config.ini "A/S" "FtpUser" and "FtpPass".
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

class QFile;

namespace velmo {

struct FtpLogin {
  QString host;
  quint16 port = 21;
  QByteArray user;
  QByteArray password;
};

// The preset support server with the installation's login.
FtpLogin support_login();

// One file-transfer command: "put <local> <remote>" or "get <remote> <local>".
struct FtpCommand {
  enum class Verb { put, get } verb = Verb::put;
  QString local;   // as the path box holds it, relative to the program folder
  QString remote;  // service/dornex/<slot>/send|reci/<file name>
  QString text() const;
};

// The part of a path after its last "\" (or "/").
QString file_name_of(const QString& path);
// True when `name` is a plain file name fit to go to the server.
bool plain_file_name(const QString& name);
// A path put into the path box by the program: everything up to and
// including the first "marwick\" is cut off, else up to the first "dornex\"
// ("/" counts as "\").
QString cut_support_path(const QString& path);
// "File보내기" and "File받기" for the path box and slot; nullopt when the
// path has no plain file name.
std::optional<FtpCommand> send_command(const QString& path, int slot);
std::optional<FtpCommand> receive_command(const QString& path, int slot);
// The local file of a path box value: "\" read as the folder separator.
QString local_file(const QString& path);

class FtpClient : public QObject {
  Q_OBJECT

 public:
  explicit FtpClient(FtpLogin login, QObject* parent = nullptr);
  ~FtpClient() override;

  // Starts the command; false (nothing started) while another one runs.
  bool execute(const FtpCommand& command);
  bool busy() const { return step_ != Step::idle; }

  int step_timeout_ms = 20000;

 signals:
  void finished(const velmo::FtpCommand& command);
  void error(int number, const QString& method, int line);

 private:
  enum class Step { idle, greeting, user, pass, type, pasv, transfer, quit };

  void on_control_ready();
  void on_reply(int code, const QByteArray& text);
  void send(const QByteArray& line, Step next);
  void open_data(quint16 port);
  void on_data_connected();
  void on_data_ready();
  void on_data_closed();
  void finish_transfer_if_done();
  void fail(int number, const char* method, int line);
  void reset();
  void arm();
  const char* step_method() const;  // the step's name in an error

  FtpLogin login_;
  FtpCommand command_;
  Step step_ = Step::idle;
  QTcpSocket control_;
  std::unique_ptr<QTcpSocket> data_;
  QByteArray pending_;      // control bytes not yet a whole line
  int multiline_code_ = 0;  // a "nnn-" reply is open
  std::unique_ptr<QFile> source_;
  std::unique_ptr<QSaveFile> target_;
  bool data_done_ = false;
  bool reply_done_ = false;
  bool transfer_started_ = false;
  QTimer timer_;
};

}  // namespace velmo

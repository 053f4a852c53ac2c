// The file exchange of the remote support panel with the maker's support
// file server.
//
// FtpClient is the transfer component, over libcurl: one transfer at a
// time runs on a thread of its own while the event loop goes on; it ends
// with finished() or with error() carrying a number, the step that failed
// (the last FTP command sent: USER, PASS, STOR, RETR ..., or "connect") and
// the line of the client where it was noticed. The number is the server's
// reply code when the server refused, otherwise 12000 + the kind of the
// connection failure (0 refused, 1 closed or unreadable reply, 2 host not
// found, 13 TLS failure), 12002 for a time-out and 12003 for a local file
// that cannot be read or written.
//
// What is safe to rely on:
// - FTP over TLS is asked for first (AUTH TLS); only when the server refuses
//   it does the transfer go on as plain FTP, and then logged() says so (the
//   line also goes to support.log in the program folder), since the login
//   travels with it. A server that takes TLS but whose certificate does not
//   verify fails: that is never a reason to fall back;
// - every reply is bounded: a reply line is kept only up to a few bytes, and
//   a server that does not answer (or answers without end) within
//   step_timeout_ms fails with 12002;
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
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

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
  ~FtpClient() override;  // stops a running transfer and waits for its thread

  // Starts the command; false (nothing started) while another one runs.
  bool execute(const FtpCommand& command);
  bool busy() const { return busy_; }

  int step_timeout_ms = 20000;

  struct Outcome {
    bool ok = false;
    int number = 0;
    QString method;
    int line = 0;
    QStringList log;  // lines for the log, Korean
  };

 signals:
  void finished(const velmo::FtpCommand& command);
  void error(int number, const QString& method, int line);
  void logged(const QString& line);

 private:
  void deliver(const velmo::FtpCommand& command, const Outcome& outcome);

  FtpLogin login_;
  bool busy_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::thread worker_;
};

}  // namespace velmo

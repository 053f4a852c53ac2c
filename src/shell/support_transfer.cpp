#include "shell/support_transfer.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>

#include "common/cp949.h"
#include "settings/ini.h"
#include "settings/settings.h"

#ifndef VELMO_SUPPORT_FTP_HOST
#define VELMO_SUPPORT_FTP_HOST "ftp.velmora.example"
#endif
#ifndef VELMO_SUPPORT_FTP_PORT
#define VELMO_SUPPORT_FTP_PORT 21
#endif

namespace velmo {

namespace {

constexpr int kSocketBase = 12000;
constexpr int kTimeout = 12002;
constexpr int kLocalFile = 12003;

// The login comes with the installation, beside the support provider.
QByteArray login_value(const char* key) { return ini::read(settings::config_ini(), "A/S", key, 64).trimmed(); }

}  // namespace

FtpLogin support_login() {
  FtpLogin l;
  l.host = QStringLiteral(VELMO_SUPPORT_FTP_HOST);
  l.port = quint16(VELMO_SUPPORT_FTP_PORT);
  l.user = login_value("FtpUser");
  l.password = login_value("FtpPass");
  if (l.user.isEmpty()) l.user = "anonymous";
  return l;
}

QString FtpCommand::text() const {
  return verb == Verb::put ? QStringLiteral("put ") + local + QLatin1Char(' ') + remote
                           : QStringLiteral("get ") + remote + QLatin1Char(' ') + local;
}

QString file_name_of(const QString& path) {
  const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return path.mid(cut + 1);
}

bool plain_file_name(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
  return true;
}

QString cut_support_path(const QString& path) {
  for (const QString& mark : {QStringLiteral("marwick"), QStringLiteral("dornex")}) {
    int from = 0;
    while (true) {
      const int at = path.indexOf(mark, from);
      if (at < 0) break;
      const int end = at + int(mark.size());
      if (end < path.size() && (path[end] == QLatin1Char('\\') || path[end] == QLatin1Char('/')))
        return path.mid(end + 1);
      from = at + 1;
    }
  }
  return path;
}

std::optional<FtpCommand> send_command(const QString& path, int slot) {
  const QString name = file_name_of(path);
  if (!plain_file_name(name)) return std::nullopt;
  return FtpCommand{FtpCommand::Verb::put, path,
                    QStringLiteral("service/dornex/") + QString::number(slot) + QStringLiteral("/send/") + name};
}

std::optional<FtpCommand> receive_command(const QString& path, int slot) {
  const QString name = file_name_of(path);
  if (!plain_file_name(name)) return std::nullopt;
  return FtpCommand{FtpCommand::Verb::get, path,
                    QStringLiteral("service/dornex/") + QString::number(slot) + QStringLiteral("/reci/") + name};
}

QString local_file(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

// ---------------------------------------------------------------------------

FtpClient::FtpClient(FtpLogin login, QObject* parent) : QObject(parent), login_(std::move(login)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { fail(kTimeout, step_method(), __LINE__); });
  connect(&control_, &QTcpSocket::readyRead, this, &FtpClient::on_control_ready);
  connect(&control_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (step_ == Step::idle || step_ == Step::quit) return;
    fail(kSocketBase + int(e), step_ == Step::greeting ? "connect" : "control", __LINE__);
  });
}

FtpClient::~FtpClient() { reset(); }

bool FtpClient::execute(const FtpCommand& command) {
  if (busy()) return false;
  control_.abort();
  command_ = command;
  data_done_ = reply_done_ = transfer_started_ = false;
  pending_.clear();
  multiline_code_ = 0;
  step_ = Step::greeting;
  arm();
  if (!plain_file_name(file_name_of(command.remote)) || command.remote.contains(QLatin1String(".."))) {
    fail(kLocalFile, "name", __LINE__);
    return true;
  }
  const QString local = local_file(command.local);
  if (command.verb == FtpCommand::Verb::put) {
    source_ = std::make_unique<QFile>(local);
    if (!source_->open(QIODevice::ReadOnly)) {
      fail(kLocalFile, "open", __LINE__);
      return true;
    }
  } else {
    target_ = std::make_unique<QSaveFile>(local);
    if (!target_->open(QIODevice::WriteOnly)) {
      fail(kLocalFile, "open", __LINE__);
      return true;
    }
  }
  control_.connectToHost(login_.host, login_.port);
  return true;
}

const char* FtpClient::step_method() const {
  switch (step_) {
    case Step::greeting: return "connect";
    case Step::user: return "USER";
    case Step::pass: return "PASS";
    case Step::type: return "TYPE";
    case Step::pasv: return "PASV";
    case Step::transfer: return command_.verb == FtpCommand::Verb::put ? "STOR" : "RETR";
    case Step::idle:
    case Step::quit: break;
  }
  return "QUIT";
}

void FtpClient::arm() { timer_.start(step_timeout_ms); }

void FtpClient::on_control_ready() {
  pending_ += control_.readAll();
  while (true) {
    const int nl = pending_.indexOf('\n');
    if (nl < 0) break;
    QByteArray line = pending_.left(nl);
    pending_.remove(0, nl + 1);
    if (line.endsWith('\r')) line.chop(1);
    if (step_ == Step::idle) continue;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    const bool coded = ok && line.size() >= 3 && code >= 100 && code <= 599;
    if (multiline_code_) {
      if (coded && code == multiline_code_ && (line.size() == 3 || line[3] == ' ')) {
        multiline_code_ = 0;
        on_reply(code, line);
      }
      continue;
    }
    if (!coded) continue;
    if (line.size() > 3 && line[3] == '-') {
      multiline_code_ = code;
      continue;
    }
    on_reply(code, line);
  }
}

void FtpClient::send(const QByteArray& line, Step next) {
  step_ = next;
  arm();
  control_.write(line + "\r\n");
}

void FtpClient::on_reply(int code, const QByteArray& text) {
  const bool put = command_.verb == FtpCommand::Verb::put;
  switch (step_) {
    case Step::greeting:
      if (code == 220) return send("USER " + login_.user, Step::user);
      if (code >= 400) return fail(code, "connect", __LINE__);
      return;  // 120: wait for the greeting
    case Step::user:
      if (code == 230) return send("TYPE I", Step::type);
      if (code == 331) return send("PASS " + login_.password, Step::pass);
      return fail(code, "USER", __LINE__);
    case Step::pass:
      if (code == 230 || code == 202) return send("TYPE I", Step::type);
      return fail(code, "PASS", __LINE__);
    case Step::type:
      if (code == 200) return send("PASV", Step::pasv);
      return fail(code, "TYPE", __LINE__);
    case Step::pasv: {
      if (code != 227) return fail(code, "PASV", __LINE__);
      static const QRegularExpression numbers(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
      const QRegularExpressionMatch m = numbers.match(QString::fromLatin1(text.mid(3)));
      if (!m.hasMatch()) return fail(code, "PASV", __LINE__);
      const int p1 = m.captured(5).toInt(), p2 = m.captured(6).toInt();
      if (p1 > 255 || p2 > 255 || (p1 == 0 && p2 == 0)) return fail(code, "PASV", __LINE__);
      open_data(quint16(p1 * 256 + p2));
      // Remote names are bytes of the Korean code page, as the server's
      // Windows side keeps them.
      return send((put ? "STOR " : "RETR ") + cp949::encode(command_.remote), Step::transfer);
    }
    case Step::transfer:
      if (code == 125 || code == 150) {
        transfer_started_ = true;
        if (put) on_data_connected();
        return;
      }
      if (code == 226 || code == 250) {
        reply_done_ = true;
        return finish_transfer_if_done();
      }
      return fail(code, put ? "STOR" : "RETR", __LINE__);
    case Step::idle:
    case Step::quit:
      return;
  }
}

void FtpClient::open_data(quint16 port) {
  data_ = std::make_unique<QTcpSocket>();
  QTcpSocket* d = data_.get();
  connect(d, &QTcpSocket::connected, this, &FtpClient::on_data_connected);
  connect(d, &QTcpSocket::readyRead, this, &FtpClient::on_data_ready);
  connect(d, &QTcpSocket::disconnected, this, &FtpClient::on_data_closed);
  connect(d, &QTcpSocket::bytesWritten, this, [this] { arm(); });
  connect(d, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError) return;  // the end of a received file
    fail(kSocketBase + int(e), "data", __LINE__);
  });
  // Always the host of the control connection: the address in the reply is
  // not followed.
  d->connectToHost(control_.peerAddress(), port);
}

void FtpClient::on_data_connected() {
  if (command_.verb != FtpCommand::Verb::put || !data_ || !source_) return;
  if (!transfer_started_ || data_->state() != QAbstractSocket::ConnectedState) return;
  if (!source_->isOpen()) return;  // already sent
  while (!source_->atEnd()) {
    const QByteArray chunk = source_->read(64 * 1024);
    if (chunk.isEmpty() && source_->error() != QFile::NoError) return fail(kLocalFile, "read", __LINE__);
    data_->write(chunk);
  }
  source_->close();
  data_->disconnectFromHost();  // after the written bytes have gone
}

void FtpClient::on_data_ready() {
  if (!data_) return;
  arm();
  const QByteArray bytes = data_->readAll();
  if (target_ && target_->write(bytes) != bytes.size()) fail(kLocalFile, "write", __LINE__);
}

void FtpClient::on_data_closed() {
  if (step_ == Step::idle) return;
  if (data_ && target_) on_data_ready();
  if (step_ == Step::idle) return;
  data_done_ = true;
  finish_transfer_if_done();
}

void FtpClient::finish_transfer_if_done() {
  if (!data_done_ || !reply_done_) return;
  if (target_ && !target_->commit()) {
    target_.reset();
    return fail(kLocalFile, "write", __LINE__);
  }
  target_.reset();
  source_.reset();
  step_ = Step::quit;
  timer_.stop();
  control_.write("QUIT\r\n");
  control_.disconnectFromHost();
  const FtpCommand done = command_;
  if (data_) data_.release()->deleteLater();
  step_ = Step::idle;
  emit finished(done);
}

void FtpClient::fail(int number, const char* method, int line) {
  if (step_ == Step::idle) return;
  reset();
  emit error(number, QString::fromLatin1(method), line);
}

void FtpClient::reset() {
  step_ = Step::idle;
  timer_.stop();
  if (data_) {
    data_->disconnect(this);
    data_->abort();
    data_.release()->deleteLater();
  }
  control_.abort();
  source_.reset();
  if (target_) {
    target_->cancelWriting();
    target_.reset();  // the file that was there stays as it was
  }
}

}  // namespace velmo

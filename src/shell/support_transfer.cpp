/*
 * Builds put and get commands from a path box value and a slot, then runs them one at a time
 * through libcurl. execute() starts a worker thread that calls transfer(), which does the blocking
 * work and returns an Outcome; the result is queued back to the client's own thread, where
 * deliver() clears the busy flag, writes the log and emits the signals. During a transfer, curl's
 * callbacks fill two local records: Trace holds what the FTP conversation showed, Io holds the
 * open file and any local failure. A shared atomic flag is the link by which the destructor stops
 * a running worker.
 */
#include "shell/support_transfer.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <mutex>

#include "common/program_folder.h"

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
constexpr int kClosed = 12001;
constexpr int kHostNotFound = 12002;
// Same value as kHostNotFound, so the number alone does not separate a time-out from an unknown
// host; the reported line does.
constexpr int kTimeout = 12002;
constexpr int kLocalFile = 12003;
constexpr int kTls = 12013;

// The login comes with the installation, beside the support provider.
QByteArray login_value(const char* key) { return ini::read(settings::config_ini(), "A/S", key, 64).trimmed(); }

}  // namespace

FtpLogin support_login() {
  FtpLogin l;
  l.host = QStringLiteral(VELMO_SUPPORT_FTP_HOST);
  l.port = quint16(VELMO_SUPPORT_FTP_PORT);
  l.user = login_value("FtpUser");
  l.password = login_value("FtpPass");
  // Without a configured user the login is anonymous, but whatever password was read is still
  // kept.
  if (l.user.isEmpty()) l.user = "anonymous";
  return l;
}

QString FtpCommand::text() const {
  return verb == Verb::put ? QStringLiteral("put ") + local + QLatin1Char(' ') + remote
                           : QStringLiteral("get ") + remote + QLatin1Char(' ') + local;
}

// With no separator both searches give -1, so mid(0) returns the whole path. A path ending in a
// separator gives an empty name, which plain_file_name() then rejects.
QString file_name_of(const QString& path) {
  const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return path.mid(cut + 1);
}

bool plain_file_name(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // CR and LF are among the rejected characters because they end an FTP command line; a separator
  // would let the name point into another folder.
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
  return true;
}

// Tries "marwick" over the whole path before looking for "dornex". For "C:\marwick\dornex\a.txt"
// the mark is found at 3 and ends at 10, where the separator stands, so "dornex\a.txt" is
// returned. A path without either mark comes back unchanged.
QString cut_support_path(const QString& path) {
  for (const QString& mark : {QStringLiteral("marwick"), QStringLiteral("dornex")}) {
    int from = 0;
    while (true) {
      const int at = path.indexOf(mark, from);
      if (at < 0) break;
      const int end = at + int(mark.size());
      if (end < path.size() && (path[end] == QLatin1Char('\\') || path[end] == QLatin1Char('/')))
        return path.mid(end + 1);
      // The mark was found but no separator follows it, as in "marwick2\", so the search goes on
      // one character further.
      from = at + 1;
    }
  }
  return path;
}

// Only the file name reaches the remote side: "data\a.txt" with slot 3 is stored as
// "service/dornex/3/send/a.txt", while the local part keeps the full path for transfer() to open.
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
// The transfer, on the worker thread.

namespace {

// What the conversation showed: the last command sent (its verb only, so the
// password is never kept) and how the server answered AUTH.
struct Trace {
  // Stays "connect" until a first command goes out, so a failure before that is reported under
  // this name.
  std::string verb = "connect";
  bool auth_pending = false;
  bool tls_refused = false;
  bool tls = false;
};

// Called by curl for each piece of the conversation. An outgoing line is cut at its first space or
// line end, so "PASS secret" leaves just "PASS". While an AUTH answer is awaited, a reply line
// counts only if its fourth character is a space; the lines of a multi-line reply such as
// "234-..." are passed over until the closing one.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Trace*>(user);
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n') ++end;
    t->verb = std::string(text.substr(0, end));
    if (t->verb == "AUTH") t->auth_pending = true;
  } else if (type == CURLINFO_HEADER_IN && t->auth_pending && text.size() >= 4 && text[3] == ' ') {
    t->auth_pending = false;
    if (text.substr(0, 3) == "234" || text.substr(0, 3) == "334") {
      t->tls = true;
      // A second AUTH attempt may succeed after the first was refused, so the earlier refusal is
      // taken back.
      t->tls_refused = false;
    } else {
      t->tls_refused = true;  // curl tries AUTH SSL next, or goes on in the clear
    }
  }
  return 0;
}

// Either source or target is set, depending on the direction. Both point to locals of transfer(),
// which outlive curl_easy_perform().
struct Io {
  QFile* source = nullptr;
  QSaveFile* target = nullptr;
  bool local_failed = false;
  std::shared_ptr<std::atomic<bool>> cancel;
};

size_t on_read(char* buffer, size_t size, size_t n, void* user) {
  auto* io = static_cast<Io*>(user);
  const qint64 got = io->source->read(buffer, qint64(size * n));
  if (got < 0) {
    // Recorded here because curl's result code alone would not lead transfer() to report a local
    // file error.
    io->local_failed = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(got);
}

size_t on_write(char* data, size_t size, size_t n, void* user) {
  auto* io = static_cast<Io*>(user);
  if (io->target->write(data, qint64(size * n)) != qint64(size * n)) {
    io->local_failed = true;
    // A count smaller than the one offered makes curl stop the transfer with a write error.
    return 0;
  }
  return size * n;
}

// A non-zero return makes curl abort; this is how the destructor's cancel reaches a transfer under
// way.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Io*>(user)->cancel->load() ? 1 : 0;
}

// Folds helper commands into the step they serve: EPSV is shown as PASV, PBSZ and PROT as AUTH,
// and SIZE as the STOR or RETR it belongs to.
QString method_of(const Trace& t, const FtpCommand& c) {
  if (t.verb == "EPSV" || t.verb == "PASV") return QStringLiteral("PASV");
  if (t.verb == "SIZE") return c.verb == FtpCommand::Verb::put ? QStringLiteral("STOR") : QStringLiteral("RETR");
  if (t.verb == "AUTH" || t.verb == "PBSZ" || t.verb == "PROT") return QStringLiteral("AUTH");
  return QString::fromStdString(t.verb);
}

std::string remote_url(const FtpLogin& l, const FtpCommand& c) {
  const QString host = l.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + l.host + QLatin1Char(']') : l.host;
  // Remote names are bytes of the Korean code page, as the server's Windows
  // side keeps them.
  return "ftp://" + host.toStdString() + ":" + std::to_string(l.port) + "/" +
         QByteArray(cp949::encode(c.remote)).toPercentEncoding("/").toStdString();
}

FtpClient::Outcome transfer(const FtpCommand& command, const FtpLogin& login, int timeout_ms,
                            std::shared_ptr<std::atomic<bool>> cancel) {
  FtpClient::Outcome out;
  // Changes just the result fields and returns a copy of out, so log lines added earlier travel
  // with a failure too.
  auto fail = [&out](int number, const QString& method, int line) {
    out.ok = false;
    out.number = number;
    out.method = method;
    out.line = line;
    return out;
  };
  // Checked again because FtpCommand is a plain struct that can be filled without send_command()
  // or receive_command(). Here ".." is refused anywhere in the remote path, so even a name like
  // "a..b" fails, before any local file is opened.
  if (!plain_file_name(file_name_of(command.remote)) || command.remote.contains(QLatin1String("..")))
    return fail(kLocalFile, QStringLiteral("name"), __LINE__);
  const bool put = command.verb == FtpCommand::Verb::put;
  const QString local = local_file(command.local);
  QFile source(local);
  // Opened only for a get. QSaveFile writes to a temporary file and drops it when destroyed
  // without commit(), which covers the early returns below.
  QSaveFile target(local);
  Io io;
  io.cancel = cancel;
  if (put) {
    if (!source.open(QIODevice::ReadOnly)) return fail(kLocalFile, QStringLiteral("open"), __LINE__);
    io.source = &source;
  } else {
    if (!target.open(QIODevice::WriteOnly)) return fail(kLocalFile, QStringLiteral("open"), __LINE__);
    io.target = &target;
  }

  CURL* curl = curl_easy_init();
  if (!curl) return fail(kLocalFile, QStringLiteral("init"), __LINE__);
  Trace trace;
  const std::string url = remote_url(login, command);
  const std::string user = login.user.toStdString();
  const std::string password = login.password.toStdString();
  // Rounds up to whole seconds with a minimum of one: 20000 ms gives 20, 1500 ms gives 2. Rounding
  // down would turn a short time-out into 0, which curl does not treat as a short limit.
  const long seconds = std::max(1L, long((timeout_ms + 999) / 1000));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  // TLS first; in the clear only when the server refuses AUTH.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The data connection goes where the control connection goes.
  curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  // One command with the whole path: the slot's folders exist on the server.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeout_ms));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  // Fewer than one byte per second over the whole period counts as a stall. There is no limit on
  // the total time, so a large file may take longer than timeout_ms as long as data moves.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
  // Keeps curl from using signals for its time-outs, which must not happen on a worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Needed for on_debug() to be called at all; without it Trace would stay at "connect".
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
  // Progress calls are off by default, and without them on_progress() could not cancel the
  // transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &io);
  if (put) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &io);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &io);
  }
  const CURLcode res = curl_easy_perform(curl);
  long reply = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  const Trace seen = trace;  // before the cleanup sends QUIT
  curl_easy_cleanup(curl);

  if (seen.tls_refused && !seen.tls)
    out.log << QStringLiteral("지원 서버(") + login.host + QStringLiteral(")가 FTP over TLS를 거부하여 암호화하지 않은 "
                                                                        "FTP로 전송했습니다. 로그인 정보도 암호화되지 않았습니다.");
  const QString method = method_of(seen, command);
  if (res == CURLE_OK) {
    // The new file takes its final name at commit(), so a full transfer can still fail here.
    if (!put && !target.commit()) return fail(kLocalFile, QStringLiteral("write"), __LINE__);
    out.ok = true;
    return out;
  }
  if (!put) target.cancelWriting();  // the file that was there stays as it was
  // Tested before curl's code, which for a failed callback would otherwise fall through to a
  // server reply or 12001.
  if (io.local_failed) return fail(kLocalFile, put ? QStringLiteral("read") : QStringLiteral("write"), __LINE__);
  switch (res) {
    case CURLE_OPERATION_TIMEDOUT: return fail(kTimeout, method, __LINE__);
    case CURLE_COULDNT_CONNECT: return fail(kSocketBase, QStringLiteral("connect"), __LINE__);
    case CURLE_COULDNT_RESOLVE_HOST: return fail(kHostNotFound, QStringLiteral("connect"), __LINE__);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return fail(kTls, QStringLiteral("AUTH"), __LINE__);
    default: break;
  }
  // The last reply is a refusal only from 400 up. If the connection drops after a 150, the result
  // is 12001 rather than 150.
  if (reply >= 400) return fail(int(reply), method, __LINE__);
  return fail(kClosed, method, __LINE__);
}

// Logging is best effort: when the file cannot be opened the lines are dropped and the outcome is
// unaffected. Lines of one call share a single time stamp.
void append_support_log(const QStringList& lines) {
  if (lines.isEmpty()) return;
  QFile log(velmo::path(QStringLiteral("support.log")));
  if (!log.open(QIODevice::Append | QIODevice::Text)) return;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss "));
  for (const QString& l : lines) log.write((stamp + l + QLatin1Char('\n')).toUtf8());
}

}  // namespace

FtpClient::FtpClient(FtpLogin login, QObject* parent) : QObject(parent), login_(std::move(login)) {
  // curl's global set-up is per process, and it must be complete before any worker calls
  // curl_easy_init().
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Joining is required because destroying a joinable std::thread ends the program. The worker sees
// the flag and returns without posting a result.
FtpClient::~FtpClient() {
  if (cancel_) cancel_->store(true);
  if (worker_.joinable()) worker_.join();
}

bool FtpClient::execute(const FtpCommand& command) {
  if (busy_) return false;
  // busy_ is cleared by deliver(), but the ended thread stays joinable until joined, and assigning
  // over a joinable std::thread would terminate the program.
  if (worker_.joinable()) worker_.join();  // the last one has ended
  busy_ = true;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  QPointer<FtpClient> self(this);
  // Command, login, time-out and flag are captured by value, so transfer() does not touch the
  // client's members while it runs.
  worker_ = std::thread([self, this, command, login = login_, timeout = step_timeout_ms, cancel = cancel_] {
    const Outcome outcome = transfer(command, login, timeout, cancel);
    if (cancel->load()) return;
    QMetaObject::invokeMethod(this, [self, this, command, outcome] {
      if (self) deliver(command, outcome);
    }, Qt::QueuedConnection);
  });
  return true;
}

void FtpClient::deliver(const FtpCommand& command, const Outcome& outcome) {
  // Cleared before the signals so that a slot connected to finished() or error() can call
  // execute() again directly.
  busy_ = false;
  append_support_log(outcome.log);
  for (const QString& l : outcome.log) emit logged(l);
  if (outcome.ok)
    emit finished(command);
  else
    emit error(outcome.number, outcome.method, outcome.line);
}

}  // namespace velmo

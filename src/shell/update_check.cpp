/*
 * Asks the maker's web server for a newer update sequence and sends a notice when the program
 * closes. UpdateCheck::start() builds the request from the stored sequence and hands it to
 * HttpTransfer, which collects the answer in the event loop, follows permitted redirects and
 * signals completion; on_state() then reads the text, parses it and acts through the hooks. The
 * closing notice takes a separate path: a thread with its own network manager and event loop,
 * tracked in a list that is waited for when the application object goes away.
 */
#include "shell/update_check.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QThread>
#include <QUrlQuery>

#include "common/cp949.h"
#include "settings/settings.h"

#ifndef VELMO_MAKER_SERVER
#define VELMO_MAKER_SERVER "http://www.velmora.example"
#endif

namespace velmo {

QUrl maker_server() { return QUrl(QStringLiteral(VELMO_MAKER_SERVER)); }

namespace {

QUrl with_path(const QUrl& server, const QString& path, const QString& query) {
  QUrl url(server);
  url.setPath(path);
  url.setQuery(query);
  return url;
}

}  // namespace

// Works on text rather than an integer, so a long number cannot overflow. " 0012abc" is trimmed,
// cut to "0012" and stripped to "12"; "000" keeps its last zero. The test below 128 leaves out
// non-ASCII digits, which isDigit() accepts.
QString sequence_number(const QString& stored) {
  const QString t = stored.trimmed();
  int i = 0;
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
  QString digits = t.left(i);
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return digits.isEmpty() ? QStringLiteral("0") : digits;
}

QUrl update_request_url(const QUrl& server, const QString& stored) {
  return with_path(server, QStringLiteral("/information/appuplist.aspx"),
                   QStringLiteral("para1=8&para2=") + sequence_number(stored));
}

QUrl closing_notice_url(const QUrl& server, const QString& shop_id_text) {
  QString id = shop_id_text.trimmed();
  if (id.isEmpty()) id = QStringLiteral("0");
  QUrlQuery q;
  q.setQueryItems({{QStringLiteral("para1"), QStringLiteral("velmo2")}, {QStringLiteral("para2"), id}});
  QUrl url(server);
  url.setPath(QStringLiteral("/listadd/listadd.aspx"));
  // The stored ID goes out as a value, never as more of the query.
  url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

// "Upseq;0042;New version;" has separators at 5, 10 and 22, giving "Upseq", "0042" and "New
// version". The bytes are cut before decoding, so a message whose closing ";" lies beyond byte 256
// stays unset.
UpdateReply parse_update_reply(const QByteArray& raw, bool utf8) {
  const QByteArray text = raw.left(256);
  const QString s = utf8 ? QString::fromUtf8(text) : cp949::decode(text);
  UpdateReply r;
  const int a = s.indexOf(QLatin1Char(';'));
  r.field1 = a < 0 ? s : s.left(a);
  if (a < 0) return r;
  const int b = s.indexOf(QLatin1Char(';'), a + 1);
  if (b < 0) return r;
  r.sequence = s.mid(a + 1, b - a - 1);
  const int c = s.indexOf(QLatin1Char(';'), b + 1);
  if (c < 0) return r;
  r.message = s.mid(b + 1, c - b - 1);
  return r;
}

// Nine digits at most keeps the value within a 32-bit integer. Surrounding blanks are tolerated
// here, so callers trim the field again before storing it.
bool storable_sequence(const QString& field) {
  const QString t = field.trimmed();
  if (t.isEmpty() || t.size() > 9) return false;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QString update_question(const QString& message) {
  return QStringLiteral("[업그레이드 정보가 있습니다.]\n") + message + QStringLiteral("\n<<업그레이드 할까요?>>");
}

// ---------------------------------------------------------------------------
// HttpTransfer

HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpTransfer::~HttpTransfer() {
  if (reply_) {
    // Disconnected first because abort() emits finished(), which would otherwise call done() on an
    // object being destroyed.
    reply_->disconnect(this);
    reply_->abort();
    delete reply_.data();
  }
}

bool HttpTransfer::execute(const QUrl& url, const QByteArray& method) {
  if (reply_) {
    // Without the disconnect, abort() would run done() and report the abandoned request as a
    // completed one.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  body_.clear();
  handed_ = 0;
  status_ = 0;
  failed_ = false;
  utf8_ = false;
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  QNetworkRequest request(url);
  request.setTransferTimeout(transfer_timeout_ms);
  // Redirects are followed here, not by the network layer: at most a few
  // hops, each to the same host (and never from https down to http).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (method != "GET" && method != "HEAD") return false;
  // A redirect hop keeps the first address and the hop count, since the host check and the limit
  // in done() apply to the whole chain.
  if (!redirecting_) {
    origin_ = url;
    hops_ = 0;
  }
  method_ = method;
  reply_ = method == "GET" ? manager_->get(request) : manager_->head(request);
  connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::read_some);
  connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::done);
  return true;
}

void HttpTransfer::read_some() {
  if (!reply_) return;
  // The answer is taken in chunks as it comes; what is beyond the kept part
  // is read and dropped, so a long answer costs no memory.
  while (reply_->bytesAvailable() > 0) {
    const QByteArray chunk = reply_->read(1024);
    if (chunk.isEmpty()) break;
    // With 4000 of 4096 bytes kept, a 1024-byte chunk adds 96 and the rest is dropped. At 0 the
    // loop still reads on to drain the reply.
    const int room = keep_bytes - int(body_.size());
    if (room > 0) body_.append(chunk.left(room));
  }
}

// Ends one request: it either starts the next redirect hop and stays silent, or settles the result
// and signals it once. A redirect that is not allowed falls through to the status test, where
// anything outside 200 to 299 is a failure.
void HttpTransfer::done() {
  QNetworkReply* r = reply_.data();
  if (!r) return;
  // Takes in data that arrived since the last readyRead, before the reply is given up.
  read_some();
  status_ = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status_ >= 300 && status_ <= 399 && r->error() == QNetworkReply::NoError) {
    // Location may be relative, so it is resolved against the address that gave this answer.
    const QUrl to = r->url().resolved(QUrl::fromEncoded(r->rawHeader("Location").trimmed()));
    const bool same_host = to.host().compare(origin_.host(), Qt::CaseInsensitive) == 0;
    const bool no_downgrade = origin_.scheme() != QLatin1String("https") || to.scheme() == QLatin1String("https");
    if (same_host && no_downgrade && hops_ < kMaxRedirects && to.isValid()) {
      ++hops_;
      // Must be cleared before execute(), which would otherwise treat this finished reply as a
      // running request to abandon.
      reply_ = nullptr;
      r->deleteLater();
      body_.clear();
      redirecting_ = true;
      const bool started = execute(to, method_);
      redirecting_ = false;
      if (started) return;
    }
  }
  failed_ = r->error() != QNetworkReply::NoError || status_ < 200 || status_ > 299;
  if (failed_) body_.clear();
  utf8_ = r->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("utf-8"), Qt::CaseInsensitive);
  // Released before the signal, so a receiver sees still_executing() as false and may start a new
  // request at once.
  reply_ = nullptr;
  r->deleteLater();
  emit state_changed(kComplete);
}

// handed_ is the read position in body_. Once it reaches the end, mid() gives an empty array,
// which ends the reading loop in on_state().
QByteArray HttpTransfer::get_chunk(int max) {
  const QByteArray out = body_.mid(handed_, max);
  handed_ += int(out.size());
  return out;
}

bool HttpTransfer::still_executing() const { return reply_ && reply_->isRunning(); }

// ---------------------------------------------------------------------------
// UpdateCheck

UpdateCheck::UpdateCheck(QUrl server, Hooks hooks, QObject* parent)
    : QObject(parent), server_(std::move(server)), hooks_(std::move(hooks)) {
  connect(&transfer_, &HttpTransfer::state_changed, this, &UpdateCheck::on_state);
}

void UpdateCheck::start() {
  const QString stored = settings::update_sequence();
  // Remembered until the answer comes, because on_state() stores silently at first contact but
  // asks the user otherwise.
  first_contact_ = stored.isEmpty();
  outcome_ = Outcome::none;
  transfer_.execute(update_request_url(server_, first_contact_ ? QString() : stored), "GET");
}

void UpdateCheck::on_state(int state) {
  if (state != HttpTransfer::kComplete) return;
  if (transfer_.failed()) {
    emit handled();
    return;
  }
  QByteArray text;
  // Asks each time for just what is missing up to 256 bytes, the amount parse_update_reply() looks
  // at.
  while (text.size() < 256) {
    const QByteArray chunk = transfer_.get_chunk(256 - int(text.size()));
    if (chunk.isEmpty()) break;
    text += chunk;
  }
  if (hooks_.wait_second) {
    hooks_.wait_second();
    if (transfer_.still_executing()) hooks_.wait_second();
  }
  const UpdateReply reply = parse_update_reply(text, transfer_.utf8());
  // Field 1 is not looked at here: "x;0042;" stores "0042" just as an answer starting with "Upseq"
  // would.
  if (first_contact_) {
    if (reply.sequence && storable_sequence(*reply.sequence)) {
      settings::set_update_sequence(reply.sequence->trimmed());
      outcome_ = Outcome::stored;
    }
  } else if (reply.offers_update() && reply.sequence && reply.message) {
    // A missing ask hook counts as a refusal. The stored sequence then stays as it is, so the next
    // start sends the same number again.
    const bool ok = hooks_.ask && hooks_.ask(update_question(*reply.message));
    if (!ok) {
      outcome_ = Outcome::declined;
    } else {
      // Stored before the page is opened and the run is ended, so the accepted number is already
      // saved when end_run is called.
      if (storable_sequence(*reply.sequence)) settings::set_update_sequence(reply.sequence->trimmed());
      outcome_ = Outcome::accepted;
      if (hooks_.open_update_page) hooks_.open_update_page();
      if (hooks_.end_run) hooks_.end_run();
    }
  }
  emit handled();
}

// ---------------------------------------------------------------------------
// Closing notice

namespace {

class NoticeThread : public QThread {
 public:
  NoticeThread(QUrl url, int timeout_ms) : url_(std::move(url)), timeout_ms_(timeout_ms) {}

 protected:
  void run() override {
    // Created inside run() because a network manager must be used in the thread it lives in; the
    // constructor runs on the caller's thread.
    QNetworkAccessManager manager;
    QNetworkRequest request(url_);
    request.setTransferTimeout(timeout_ms_);
    // The answer is not read, so a redirect is never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out also produces finished(), so a silent server cannot hold this loop for
    // good.
    loop.exec();
    delete reply;
  }

 private:
  QUrl url_;
  int timeout_ms_;
};

// Notices still on their way; the application waits for them (each ends
// within its time-out) before it goes away.
QList<QPointer<QThread>>& running_notices() {
  static QList<QPointer<QThread>> list;
  return list;
}

void wait_for_notices() {
  for (const QPointer<QThread>& t : running_notices())
    if (t) t->wait(11000);
  running_notices().clear();
}

}  // namespace

void send_closing_notice(const QUrl& url, int wait_ms) {
  if (!url.isValid()) return;
  // The static initialiser registers the routine once, however many notices are sent. Qt runs it
  // when the application object is destroyed.
  static const bool routine = [] {
    qAddPostRoutine(wait_for_notices);
    return true;
  }();
  (void)routine;
  // The thread ends by itself within its time-out; it deletes itself then.
  auto* t = new NoticeThread(url, wait_ms > 0 ? wait_ms : 10000);
  // The thread object belongs to the thread that created it, so its deletion waits for that
  // thread's event loop. Until then the list may hold a finished thread, on which wait() returns
  // at once.
  QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
  running_notices().removeAll(QPointer<QThread>());
  running_notices().append(t);
  t->start();
  // The extra half second lets a timed-out request wind up: 2000 limits the request to 2000 ms and
  // this wait to 2500 ms.
  if (wait_ms > 0) t->wait(wait_ms + 500);
}

}  // namespace velmo

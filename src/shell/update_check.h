// The update check of a normal start and the closing notice, against the
// maker's web server.
//
// HttpTransfer is the internet transfer component: one request at a time
// ("GET" or "HEAD") that runs in the background of the event loop, reports
// state 12 when the response is complete (also when it failed: then
// failed() is true and there is no text), hands the answer out in chunks
// and tells whether a request is still running. Only an answer with a 2xx
// status counts; anything else, a refused connection, a broken or silent
// server (the transfer time-out) is a failure. Redirects are followed at
// most kMaxRedirects times, and only to the same host: a redirect elsewhere
// (or from https to http) is a failure. At most `keep_bytes` of the
// body are kept; the rest is read and dropped.
//
// UpdateCheck holds what the splash does with the answer: at first contact
// (no "Information" "Update" in config.ini) it stores the offered sequence
// number without a word; once a number is stored it offers an answer that
// begins with "Upseq" to the user and, on OK, stores the number, opens the
// update-list page in the browser and ends the run with the error count 10.
// Nothing downloaded is ever run: the user fetches the update from the page.
// Every failure (no answer, a reply without its ";" separators, a number
// that is not a number) simply has no effect.
//
// send_closing_notice() sends the "HEAD" notice with the shop ID from a
// thread of its own, so it goes out even while the program is ending; its
// answer is not read.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmo {

// The maker's web server (scheme, host and optional port), a build setting.
QUrl maker_server();

// GET /information/appuplist.aspx?para1=8&para2=<sequence>; `stored` is the
// value of "Information" "Update" as stored ("" at first contact, sent as 0),
// sent as its numeric value ("0012" -> 12).
QUrl update_request_url(const QUrl& server, const QString& stored);
// HEAD /listadd/listadd.aspx?para1=velmo2&para2=<shop ID as stored, "0" when empty>
QUrl closing_notice_url(const QUrl& server, const QString& shop_id_text);

// The leading number of a stored sequence as plain digits ("0012" -> "12",
// "" or no number -> "0").
QString sequence_number(const QString& stored);

// The reply of the update request: fields separated by ";". Field 2 lies
// between the first and the second ";", field 3 between the second and the
// third; a field is there only when its closing ";" is.
struct UpdateReply {
  QString field1;
  std::optional<QString> sequence;  // field 2
  std::optional<QString> message;   // field 3
  bool offers_update() const { return field1.startsWith(QLatin1String("Upseq")); }
};
// `text` is the reply as bytes (at most the first 256 are looked at), in the
// Korean code page unless `utf8`.
UpdateReply parse_update_reply(const QByteArray& text, bool utf8 = false);
// True when `field` is a sequence number fit to be stored (digits, at most 9).
bool storable_sequence(const QString& field);

class HttpTransfer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kComplete = 12;
  static constexpr int kMaxRedirects = 3;

  explicit HttpTransfer(QObject* parent = nullptr);
  ~HttpTransfer() override;

  // Starts a request; a running one is abandoned first. False when the
  // method or address is not usable (nothing is started).
  bool execute(const QUrl& url, const QByteArray& method);
  // Up to `max` bytes of the answer not yet handed out ("" at the end).
  QByteArray get_chunk(int max);
  bool still_executing() const;
  bool failed() const { return failed_; }
  int status() const { return status_; }  // the HTTP status, 0 without one
  bool utf8() const { return utf8_; }     // the answer said charset=utf-8

  int transfer_timeout_ms = 15000;
  int keep_bytes = 4096;

 signals:
  void state_changed(int state);

 private:
  void read_some();
  void done();

  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> reply_;
  QUrl origin_;       // the address asked for, before any redirect
  QByteArray method_;
  int hops_ = 0;
  bool redirecting_ = false;
  QByteArray body_;
  int handed_ = 0;
  int status_ = 0;
  bool failed_ = false;
  bool utf8_ = false;
};

class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    // The question; true on OK.
    std::function<bool(const QString& text)> ask;
    // Opens the update-list page in the browser.
    std::function<void()> open_update_page;
    // Sets the error count to 10 and ends the event loop.
    std::function<void()> end_run;
    // The one-second wait after the reply.
    std::function<void()> wait_second;
  };

  UpdateCheck(QUrl server, Hooks hooks, QObject* parent = nullptr);

  // Reads "Information" "Update" and sends the request; returns at once.
  void start();
  bool first_contact() const { return first_contact_; }
  HttpTransfer& transfer() { return transfer_; }

  // What was done with the last reply (for the window and its tests).
  enum class Outcome { none, stored, declined, accepted };
  Outcome outcome() const { return outcome_; }

 signals:
  void handled();

 private:
  void on_state(int state);

  QUrl server_;
  Hooks hooks_;
  HttpTransfer transfer_;
  bool first_contact_ = true;
  Outcome outcome_ = Outcome::none;
};

// "[업그레이드 정보가 있습니다.]" / message / "<<업그레이드 할까요?>>"
QString update_question(const QString& message);

// Sends the closing notice without waiting for it. When `wait_ms` > 0 the
// call waits that long at most for the notice to be sent (used when the run
// is ending and no event loop follows).
void send_closing_notice(const QUrl& url, int wait_ms = 0);

}  // namespace velmo

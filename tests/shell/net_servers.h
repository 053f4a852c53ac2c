// Servers on 127.0.0.1 for the tests of the update check and the support
// file exchange: a small HTTP server that answers as it is told, and a tiny
// FTP server (USER, PASS, TYPE, PASV, STOR, RETR, QUIT) over a folder.
// Both run in the test's own event loop.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::testing {

// ---------------------------------------------------------------------------
// HTTP

struct HttpAnswer {
  // held: answered as `whole` only when the test calls release().
  enum class Kind { whole, chunked, close, silent, held } kind = Kind::whole;
  // Written into the status line before the fixed word "X", so a test can use a number without
  // supplying a reason phrase.
  int status = 200;
  QByteArray body;
  QByteArray content_type = "text/html";
  // Must be above 0, because the loop that cuts the body advances by this amount.
  int chunk = 7;  // chunk size of a chunked answer
};

// Requests are gathered per socket in on_data(), which records them, serves redirects itself and
// hands the others to respond(). What respond() sends is decided by `answer` as it stands at that
// moment, so a test sets it before the request arrives.
class HttpServer : public QObject {
 public:
  HttpServer() {
    // Port 0 lets the system pick a free port, which url() reads back. Test programs running side
    // by side therefore do not collide.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { on_data(s); });
        // The socket is still emitting its signal here, so it may not be deleted directly. Once it
        // is gone, its QPointer in held_ turns null and release() skips it.
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  // Answers the held requests now.
  void release() {
    // Has to change before the loop: with `held` still set, respond() would put the sockets back
    // into held_ while it is being walked. It stays `whole` afterwards, so later requests are
    // answered at once.
    answer.kind = HttpAnswer::Kind::whole;
    for (const QPointer<QTcpSocket>& s : held_)
      if (s) respond(s, false);
    held_.clear();
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

  HttpAnswer answer;
  // Requests whose target is a key here are answered "302 Found" with the
  // value as their Location.
  std::map<QByteArray, QByteArray> redirects;
  // Redirected requests are recorded too, so a client that follows one redirect leaves two entries
  // here and in `targets`.
  QList<QByteArray> methods;  // "GET", "HEAD" ...
  QList<QByteArray> targets;  // "/information/appuplist.aspx?para1=8&para2=0"

 private:
  void on_data(QTcpSocket* s) {
    // A request may arrive in several pieces, so the bytes wait here, separately for each
    // connection, until its header is complete.
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    while (true) {
      // The blank line ends the header. Requests are taken to have no body: what follows the blank
      // line is read as the next request.
      const int end = buf.indexOf("\r\n\r\n");
      if (end < 0) return;
      // "GET /a HTTP/1.1" splits into three parts, the method at 0 and the target at 1. A line
      // with fewer than two parts is not recorded but still gets an answer.
      const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
      buf.remove(0, end + 4);
      if (first.size() >= 2) {
        methods << first[0];
        targets << first[1];
      }
      // A redirect keeps the connection open for the next request, as
      // servers do.
      if (first.size() >= 2 && redirects.count(first[1])) {
        // The connection stays open, so the zero Content-Length is what tells the client that this
        // reply is complete.
        s->write("HTTP/1.1 302 Found\r\nLocation: " + redirects[first[1]] + "\r\nContent-Length: 0\r\n\r\n");
        continue;
      }
      buf.clear();
      respond(s, !first.isEmpty() && first[0] == "HEAD");
      return;
    }
  }

  void respond(QTcpSocket* s, bool head) {
    // For a held request this runs at release(), so status and body are those set by then, not
    // those of the time it arrived.
    const HttpAnswer a = answer;
    switch (a.kind) {
      case HttpAnswer::Kind::held:
        held_.append(s);
        return;
      case HttpAnswer::Kind::silent:
        // The connection stays open without a byte, which leaves the client to run into its own
        // time-out.
        return;
      case HttpAnswer::Kind::close:
        s->disconnectFromHost();
        return;
      case HttpAnswer::Kind::whole: {
        // The length is that of the full body even for HEAD, where the body itself is left out, as
        // HTTP defines it.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.content_type +
                         "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (!head) out += a.body;
        s->write(out);
        // Closes only after the bytes already queued by write() have gone out.
        s->disconnectFromHost();
        return;
      }
      case HttpAnswer::Kind::chunked: {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.content_type +
                         "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // With chunk 7, a body of 16 bytes goes out as parts of 7, 7 and 2. An empty body skips
        // the loop and leaves just the closing chunk.
        for (int i = 0; i < a.body.size(); i += a.chunk) {
          const QByteArray part = a.body.mid(i, a.chunk);
          // Chunk sizes are hexadecimal in HTTP: a part of 16 bytes is announced as "10".
          out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        // The chunk of size 0 marks the end of the body.
        out += "0\r\n\r\n";
        s->write(out);
        s->disconnectFromHost();
        return;
      }
    }
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  QList<QPointer<QTcpSocket>> held_;
};

// ---------------------------------------------------------------------------
// FTP

class FtpServer : public QObject {
 public:
  explicit FtpServer(QString root) : root_(std::move(root)) {
    control_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&control_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = control_.nextPendingConnection()) {
        client_ = s;
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { on_line(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // In a multi-line FTP reply "220-" means more lines follow, and "220 " with a space is the
        // last one. The flag is read on connection, so set it before the client connects.
        s->write(greeting_multiline ? "220-Welcome\r\n220-to the test\r\n220 ready\r\n" : "220 ready\r\n");
      }
    });
  }
  quint16 port() const { return control_.serverPort(); }

  QByteArray user = "support";
  QByteArray password = "s3cret";
  bool greeting_multiline = true;
  // What the PASV reply names as the data host (the client must not follow it).
  QByteArray pasv_host = "127,0,0,1";
  // PASV is still answered, so the client gets as far as the transfer command before the silence
  // begins.
  bool silent_transfer = false;  // answers STOR/RETR with nothing at all
  QList<QByteArray> commands;    // as received, one line each

 private:
  void reply(QTcpSocket* s, const QByteArray& line) { s->write(line + "\r\n"); }

  void on_line(QTcpSocket* s) {
    buf_ += s->readAll();
    while (true) {
      const int nl = buf_.indexOf("\r\n");
      if (nl < 0) return;
      const QByteArray line = buf_.left(nl);
      buf_.remove(0, nl + 2);
      // Recorded before it is examined, so refused commands and the PASS line with its password
      // appear in the list as well.
      commands << line;
      const int sp = line.indexOf(' ');
      const QByteArray verb = (sp < 0 ? line : line.left(sp)).toUpper();
      // Everything after the first space, so a file name with spaces stays whole.
      const QByteArray arg = sp < 0 ? QByteArray() : line.mid(sp + 1);
      if (verb == "USER") {
        got_user_ = arg;
        // A wrong user name is not refused here; it shows at PASS, where name and password are
        // compared together.
        reply(s, "331 password please");
      } else if (verb == "PASS") {
        logged_in_ = got_user_ == user && arg == password;
        reply(s, logged_in_ ? "230 in" : "530 Login incorrect");
      } else if (!logged_in_ && verb != "QUIT") {
        // AUTH TLS sent before the login ends here too, which is how this server turns TLS down.
        reply(s, "530 Please login");
      } else if (verb == "TYPE") {
        reply(s, "200 ok");
      } else if (verb == "PASV") {
        // A fresh listener for each PASV. Replacing the old one also destroys its sockets, which
        // are its children, so a transfer has to be over before the next PASV.
        data_server_ = std::make_unique<QTcpServer>();
        data_server_->listen(QHostAddress::LocalHost, 0);
        const quint16 p = data_server_->serverPort();
        // FTP sends the port as two numbers, high byte first: 50000 becomes 195,80, since 195 *
        // 256 + 80 = 50000.
        reply(s, "227 Entering Passive Mode (" + pasv_host + "," + QByteArray::number(p / 256) + "," +
                     QByteArray::number(p % 256) + ")");
      } else if (verb == "STOR") {
        stor(s, QString::fromLatin1(arg));
      } else if (verb == "RETR") {
        retr(s, QString::fromLatin1(arg));
      } else if (verb == "QUIT") {
        reply(s, "221 bye");
        s->disconnectFromHost();
      } else {
        reply(s, "502 not here");
      }
    }
  }

  QString at(const QString& remote) const { return QDir(root_).filePath(remote); }

  // Needs an earlier PASV, which creates the listener used here. The reply 226 comes later, from
  // the handler that runs when the client closes the data connection.
  void stor(QTcpSocket* s, const QString& remote) {
    if (silent_transfer) return;
    QTcpServer* ds = data_server_.get();
    auto accept = [this, s, ds, remote] {
      QTcpSocket* d = ds->nextPendingConnection();
      if (!d) return;
      auto received = std::make_shared<QByteArray>();
      // The buffer is shared by the two handlers and outlives this call, so it is held by a
      // shared_ptr.
      QObject::connect(d, &QTcpSocket::readyRead, this, [d, received] { *received += d->readAll(); });
      // In a STOR the closed data connection is the end-of-file mark, so the file is written at
      // this point and not earlier.
      QObject::connect(d, &QTcpSocket::disconnected, this, [this, s, d, received, remote] {
        *received += d->readAll();
        QDir().mkpath(QFileInfo(at(remote)).path());
        QFile f(at(remote));
        f.open(QIODevice::WriteOnly);
        f.write(*received);
        f.close();
        // Sent after the file is closed, so a test that sees the transfer succeed can read the
        // file at once.
        reply(s, "226 stored");
        d->deleteLater();
      });
      reply(s, "150 send it");
    };
    // The client may open the data connection before or after its command is handled. A connection
    // already waiting will not signal again, so it is taken directly.
    if (ds->hasPendingConnections())
      accept();
    else
      QObject::connect(ds, &QTcpServer::newConnection, this, accept);
  }

  void retr(QTcpSocket* s, const QString& remote) {
    if (silent_transfer) return;
    QFile f(at(remote));
    // Tried before the data connection is looked at, so a missing file gets 550 without waiting
    // for one.
    if (!f.open(QIODevice::ReadOnly)) {
      reply(s, "550 No such file");
      return;
    }
    const QByteArray content = f.readAll();
    QTcpServer* ds = data_server_.get();
    auto accept = [this, s, ds, content] {
      QTcpSocket* d = ds->nextPendingConnection();
      if (!d) return;
      reply(s, "150 here it comes");
      d->write(content);
      QObject::connect(d, &QTcpSocket::disconnected, d, &QObject::deleteLater);
      // Closing tells the client that the file is complete; queued bytes are sent first. The 226
      // travels on the other connection and may reach the client before the last data does.
      d->disconnectFromHost();
      reply(s, "226 sent");
    };
    if (ds->hasPendingConnections())
      accept();
    else
      QObject::connect(ds, &QTcpServer::newConnection, this, accept);
  }

  QString root_;
  QTcpServer control_;
  std::unique_ptr<QTcpServer> data_server_;
  QPointer<QTcpSocket> client_;
  // Buffer, login state and data listener belong to the server, not to a connection, so it serves
  // one client at a time.
  QByteArray buf_;
  QByteArray got_user_;
  bool logged_in_ = false;
};

// A hostile FTP server: its greeting is one reply line that never ends. It
// writes as fast as the client reads, keeping at most a little unsent, or
// (trickle) one byte every 50 ms.
class EndlessReplyServer : public QObject {
 public:
  explicit EndlessReplyServer(bool trickle = false) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        client_ = s;
        // The space after 220 marks a last reply line, so the client waits for a line end, which
        // is not sent.
        s->write("220 ");
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    QObject::connect(&pump_, &QTimer::timeout, this, [this] {
      if (!client_ || client_->state() != QAbstractSocket::ConnectedState) return;
      if (trickle_) {
        client_->write("x");
        sent += 1;
        return;
      }
      // From an empty buffer this queues four chunks of 256 KiB and stops at 1 MiB. The limit
      // matters because the server shares the process whose memory the test measures.
      while (client_->bytesToWrite() < (1 << 20)) {
        client_->write(chunk_);
        sent += chunk_.size();
      }
    });
    trickle_ = trickle;
    // An interval of 0 fires whenever the event loop has nothing else to do, so the buffer is
    // refilled as fast as the client drains it.
    pump_.start(trickle ? 50 : 0);
  }
  quint16 port() const { return server_.serverPort(); }
  qint64 sent = 0;  // bytes of the endless line handed to the socket

 private:
  QTcpServer server_;
  QPointer<QTcpSocket> client_;
  QTimer pump_;
  bool trickle_ = false;
  QByteArray chunk_ = QByteArray(256 * 1024, 'x');
};

}  // namespace velmo::testing

// A PostgreSQL server of the test's own: initdb into a temporary folder and
// pg_ctl on a Unix socket in that folder (no TCP port at all, so tests of
// other worktrees running at the same time never meet it). The server asks
// for a password (scram-sha-256), kept in a file of the folder.
//
// PostgreSQL refuses to run as root; when the tests run as root (CI), the
// server's folder is handed to the user "postgres" (or "nobody") and initdb
// and pg_ctl run as that user through runuser. The server is stopped and the
// folder removed when the object goes.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace velmo::testing {

class PgServer {
 public:
  PgServer() : dir_(QDir::tempPath() + "/velmo-pg-XXXXXX") {}
  ~PgServer() { stop(); }

  // False with *why when no server could be started.
  bool start(QString* why) {
    bin_ = find_bin();
    if (bin_.isEmpty()) return fail(why, "no PostgreSQL server programs (initdb, pg_ctl) found");
    if (!dir_.isValid()) return fail(why, "no temporary folder");
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    data_ = dir_.filePath("data");
    socket_ = dir_.filePath("sock");
    const QString pwfile = dir_.filePath("password");
    for (const QString& d : {data_, socket_}) QDir().mkpath(d);
    {
      QFile f(pwfile);
      if (!f.open(QIODevice::WriteOnly)) return fail(why, "cannot write the password file");
      f.write(password().c_str());
      f.write("\n");
    }
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam("postgres");
      if (!pw) pw = ::getpwnam("nobody");
      if (!pw) return fail(why, "running as root and neither user postgres nor nobody exists");
      user_ = QString::fromLocal8Bit(pw->pw_name);
      for (const QString& p : {data_, socket_, pwfile})
        if (::chown(QFile::encodeName(p).constData(), pw->pw_uid, pw->pw_gid) != 0)
          return fail(why, "cannot hand the server folder to " + user_);
      ::chmod(QFile::encodeName(data_).constData(), 0700);
    }
    QString out;
    if (!run(bin_ + "/initdb", {"-D", data_, "-U", "velmo", "-A", "scram-sha-256", "--pwfile", pwfile, "-E", "UTF8",
                                "--locale=C", "--no-sync"},
             &out))
      return fail(why, "initdb failed: " + out);
    const QString options = "-k " + socket_ + " -c listen_addresses='' -p 5432 -c fsync=off -c full_page_writes=off";
    if (!run(bin_ + "/pg_ctl", {"-D", data_, "-l", QDir(socket_).filePath("server.log"), "-w", "-t", "60", "-o", options, "start"},
             &out))
      return fail(why, "pg_ctl start failed: " + out + "\n" + log());
    started_ = true;
    return true;
  }

  void stop() {
    if (!started_) return;
    started_ = false;
    QString out;
    run(bin_ + "/pg_ctl", {"-D", data_, "-m", "immediate", "-w", "-t", "60", "stop"}, &out);
  }

  static std::string password() { return "velmo-test-secret"; }
  // A connection string without the password (it travels on its own).
  std::string conninfo(const std::string& dbname = "postgres") const {
    return "host=" + socket_.toStdString() + " port=5432 user=velmo dbname=" + dbname;
  }
  QString folder() const { return dir_.path(); }
  QString log() const {
    QFile f(QDir(socket_).filePath("server.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  static QString find_bin() {
    QDir root("/usr/lib/postgresql");
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
      if (QFile::exists(root.filePath(v + "/bin/pg_ctl"))) return root.filePath(v + "/bin");
    return {};
  }

  bool run(const QString& program, const QStringList& args, QString* out) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_.path());
    if (user_.isEmpty()) p.start(program, args);
    else p.start("runuser", QStringList{"-u", user_, "--", program} + args);
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      *out = "time-out";
      return false;
    }
    *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  static bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
  }

  QTemporaryDir dir_;
  QString bin_, data_, socket_, user_;
  bool started_ = false;
};

}  // namespace velmo::testing

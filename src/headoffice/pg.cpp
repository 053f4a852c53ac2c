/*
 * Wraps a libpq connection and its results so that their owners release them and failures come
 * back as text. Pg::connect() yields the connection; exec() and run() send statements over it and
 * pass the outcome to a PgResult, which judges the status once, when it is made. A COPY has a
 * fixed order on that connection: copy_begin(), copy_send() as often as needed, then copy_end()
 * before another statement can run.
 */
#include "pg.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace velmo::headoffice {

namespace {
std::string trimmed(const char* s) {
  std::string t = s ? s : "";
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}
}  // namespace

// Takes ownership of r: copies of a PgResult share it, and the last one calls PQclear.
// PGRES_COPY_IN counts as success because copy_begin() receives it when the server is ready for
// data.
PgResult::PgResult(pg_result* r) : r_(r, PQclear) {
  const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  ok_ = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN;
  if (!ok_) error_ = r ? trimmed(PQresultErrorMessage(r)) : "no result";
}

int PgResult::rows() const { return r_ ? PQntuples(r_.get()) : 0; }
int PgResult::columns() const { return r_ ? PQnfields(r_.get()) : 0; }
bool PgResult::is_null(int row, int column) const { return !r_ || PQgetisnull(r_.get(), row, column); }
std::string PgResult::text(int row, int column) const {
  if (is_null(row, column)) return {};
  return std::string(PQgetvalue(r_.get(), row, column), size_t(PQgetlength(r_.get(), row, column)));
}
// The view points into the libpq result, so it is valid only while a PgResult sharing that result
// exists.
std::string_view PgResult::bytes(int row, int column) const {
  if (is_null(row, column)) return {};
  return std::string_view(PQgetvalue(r_.get(), row, column), size_t(PQgetlength(r_.get(), row, column)));
}

long PgResult::affected() const {
  if (!r_) return 0;
  const char* n = PQcmdTuples(r_.get());
  // PQcmdTuples gives an empty string for a statement without a row count; that becomes 0.
  return n && *n ? std::strtol(n, nullptr, 10) : 0;
}

bool conninfo_valid(const std::string& conninfo, std::string* why) {
  if (conninfo.empty()) return true;
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    if (why) *why = trimmed(err);
    PQfreemem(err);
    return false;
  }
  PQconninfoFree(opts);
  return true;
}

bool conninfo_has_password(const std::string& conninfo) {
  if (conninfo.empty()) return false;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), nullptr);
  if (!opts) return false;
  bool has = false;
  // libpq ends the option array with a null keyword. A password key with an empty value does not
  // count.
  for (PQconninfoOption* o = opts; o->keyword; ++o)
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) has = true;
  PQconninfoFree(opts);
  return has;
}

std::unique_ptr<Pg> Pg::connect(const PgLogin& login, std::string* error) {
  std::vector<const char*> keys;
  std::vector<const char*> values;
  // The connection string first: the settings after it take precedence.
  if (!login.conninfo.empty()) {
    keys.push_back("dbname");
    values.push_back(login.conninfo.c_str());
  }
  if (!login.password.empty()) {
    keys.push_back("password");
    values.push_back(login.password.c_str());
  }
  keys.push_back("application_name");
  values.push_back("velmosync");
  keys.push_back("client_encoding");
  values.push_back("UTF8");
  keys.push_back("connect_timeout");
  values.push_back("15");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The last argument, 1, makes libpq expand dbname as a whole connection string; without a
  // conninfo no dbname was added. The arrays borrow login's strings, which must live until this
  // call returns.
  pg_conn* c = PQconnectdbParams(keys.data(), values.data(), login.conninfo.empty() ? 0 : 1);
  if (!c || PQstatus(c) != CONNECTION_OK) {
    // A failed attempt still returns a connection object holding the message, so the text is
    // copied before PQfinish frees it.
    if (error) *error = c ? trimmed(PQerrorMessage(c)) : "out of memory";
    if (c) PQfinish(c);
    return nullptr;
  }
  // The server's notices ("already exists, skipping") are no news to a run.
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return std::unique_ptr<Pg>(new Pg(c));
}

Pg::~Pg() {
  if (c_) PQfinish(c_);
}

std::string Pg::last_error() const { return trimmed(PQerrorMessage(c_)); }

PgResult Pg::exec(const std::string& sql, const std::vector<PgParam>& params, bool binary_result) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const PgParam& p : params) {
    // A null pointer stands for SQL NULL. For text parameters libpq ignores the length and reads
    // up to the NUL that std::string keeps after its data.
    values.push_back(p.value ? p.value->data() : nullptr);
    lengths.push_back(p.value ? int(p.value->size()) : 0);
    formats.push_back(p.binary ? 1 : 0);
  }
  return PgResult(PQexecParams(c_, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), binary_result ? 1 : 0));
}

bool Pg::run(const std::string& sql, const std::vector<PgParam>& params, std::string* error) {
  PgResult r = exec(sql, params);
  if (!r.ok() && error) *error = r.error();
  return r.ok();
}

bool Pg::run(const std::string& sql, std::string* error) {
  // PQexec accepts several statements in one string, which PQexecParams refuses.
  PgResult r(PQexec(c_, sql.c_str()));
  if (!r.ok() && error) *error = r.error();
  return r.ok();
}

std::string Pg::ident(std::string_view name) const {
  char* q = PQescapeIdentifier(c_, name.data(), name.size());
  // libpq returns null when it cannot quote the name, for instance on invalid encoding; the caller
  // then gets an empty string.
  if (!q) return {};
  std::string out(q);
  PQfreemem(q);
  return out;
}

bool Pg::copy_begin(const std::string& copy_sql, std::string* error) {
  PgResult r(PQexec(c_, copy_sql.c_str()));
  if (!r.ok() && error) *error = r.error();
  return r.ok();
}

bool Pg::copy_send(std::string_view data, std::string* error) {
  if (data.empty()) return true;
  // Pieces may end anywhere, even inside a row: the server joins them into one stream.
  if (PQputCopyData(c_, data.data(), int(data.size())) != 1) {
    if (error) *error = last_error();
    return false;
  }
  return true;
}

bool Pg::copy_end(std::string* error) {
  if (PQputCopyEnd(c_, nullptr) != 1) {
    if (error) *error = last_error();
    return false;
  }
  bool ok = true;
  // libpq takes no new command until PQgetResult has returned null, so the loop goes on after a
  // failed result too.
  while (pg_result* r = PQgetResult(c_)) {
    PgResult res(r);
    if (!res.ok()) {
      ok = false;
      if (error) *error = res.error();
    }
  }
  return ok;
}

}  // namespace velmo::headoffice

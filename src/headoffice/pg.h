// A thin seam over libpq for velmosync: one connection, statements with
// parameters, COPY into a table, and identifiers quoted by libpq.
//
// Nothing that comes from the tables ever becomes SQL text: values travel as
// parameters or as COPY data, names as identifiers quoted with
// PQescapeIdentifier. The password is handed to libpq and kept nowhere else;
// no message of this file repeats it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace velmo::headoffice {

// A result; ok() false carries libpq's message.
class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(pg_result* r);
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int rows() const;
  int columns() const;
  bool is_null(int row, int column) const;
  std::string text(int row, int column) const;  // text format
  std::string_view bytes(int row, int column) const;  // binary results
  long affected() const;  // rows a DELETE, INSERT or UPDATE touched

 private:
  std::shared_ptr<pg_result> r_;
  bool ok_ = false;
  std::string error_;
};

// One parameter: text, binary bytes, or SQL NULL.
struct PgParam {
  std::optional<std::string> value;
  bool binary = false;
  static PgParam text(std::string v) { return {std::move(v), false}; }
  static PgParam bytes(std::string v) { return {std::move(v), true}; }
  static PgParam null() { return {std::nullopt, false}; }
};

struct PgLogin {
  // A libpq connection string (key=value pairs or a postgresql:// URI); ""
  // lets libpq take PGHOST, PGPORT, PGDATABASE and PGUSER.
  std::string conninfo;
  // Empty: libpq's own PGPASSWORD or password file.
  std::string password;
};

// True when the connection string carries a password of its own (that
// never belongs in config.ini). Also false for a string libpq cannot read.
bool conninfo_has_password(const std::string& conninfo);
// True when libpq can read the connection string; otherwise *why says why.
bool conninfo_valid(const std::string& conninfo, std::string* why);

class Pg {
 public:
  // nullptr with *error set when the server cannot be reached.
  static std::unique_ptr<Pg> connect(const PgLogin& login, std::string* error);
  ~Pg();
  Pg(const Pg&) = delete;
  Pg& operator=(const Pg&) = delete;

  // A statement with $1, $2 ... parameters; binary results when asked.
  PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {}, bool binary_result = false);
  // Runs a statement and reports only whether it worked.
  bool run(const std::string& sql, const std::vector<PgParam>& params, std::string* error);
  // Without parameters: may hold several statements (a script).
  bool run(const std::string& sql, std::string* error);

  // "name" quoted as an identifier by libpq.
  std::string ident(std::string_view name) const;

  // COPY ... FROM STDIN: begin, send text-format data in pieces, end.
  bool copy_begin(const std::string& copy_sql, std::string* error);
  bool copy_send(std::string_view data, std::string* error);
  bool copy_end(std::string* error);

  std::string last_error() const;

 private:
  explicit Pg(pg_conn* c) : c_(c) {}
  pg_conn* c_ = nullptr;
};

}  // namespace velmo::headoffice

/*
 * Copies the shop's tables into the head office's PostgreSQL database, sending the rows that
 * changed since the last run. run_sync() connects, lets ensure_schema() bring tables and views up
 * to date, then gives each catalogue table its own TableSync and transaction. TableSync::run()
 * compares row hashes with the digests kept in velmo_sync, deletes and copies the rows that
 * differ, and stores new digests in that same transaction, so both change together. hashes_ links
 * the steps: the comparison fills it, copy_rows() refreshes it, and the stored digests are
 * computed from it.
 */
#include "sync.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "datastore/catalogue/catalogue.h"
#include "mirror.h"
#include "settings/settings.h"
#include "views.h"
#include "xbase/table.h"

namespace velmo::headoffice {

namespace {

QString ko(const char* utf8) { return QString::fromUtf8(utf8); }
QString from_std(const std::string& s) { return QString::fromUtf8(s.c_str(), int(s.size())); }

// A digest per block of rows: the hash of the block's row hashes.
std::vector<uint64_t> block_digests(const std::vector<uint64_t>& hashes) {
  std::vector<uint64_t> out;
  // The last block may be short: kBlockRows + 1 rows give two digests, the second over a single
  // hash. An empty table gives none.
  for (size_t from = 0; from < hashes.size(); from += kBlockRows) {
    const size_t to = std::min(hashes.size(), from + kBlockRows);
    std::string bytes(reinterpret_cast<const char*>(hashes.data() + from), (to - from) * sizeof(uint64_t));
    out.push_back(row_hash(bytes, {}));
  }
  return out;
}

std::string digest_bytes(const std::vector<uint64_t>& digests) {
  // Eight bytes per digest, lowest byte first whatever the machine: 0x0102 becomes 02 01 and six
  // zero bytes. digests_of() must read the same order.
  std::string out(digests.size() * 8, '\0');
  for (size_t i = 0; i < digests.size(); ++i)
    for (int b = 0; b < 8; ++b) out[i * 8 + size_t(b)] = char((digests[i] >> (8 * b)) & 0xff);
  return out;
}

std::vector<uint64_t> digests_of(std::string_view bytes) {
  std::vector<uint64_t> out(bytes.size() / 8);
  for (size_t i = 0; i < out.size(); ++i)
    for (int b = 0; b < 8; ++b) out[i] |= uint64_t(uint8_t(bytes[i * 8 + size_t(b)])) << (8 * b);
  return out;
}

// A PostgreSQL array literal of record numbers, sent as a parameter.
std::string int_array(const std::vector<uint32_t>& v) {
  // Record numbers 3, 7 and 12 become {3,7,12}; an empty list becomes {}.
  std::string s = "{";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s + "}";
}

std::string create_table_sql(Pg& pg, const Mirror& m) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + pg.ident(m.table) +
                    " (shop text NOT NULL, recno integer NOT NULL, deleted boolean NOT NULL, row_hash bigint NOT NULL";
  for (const Column& c : m.columns) sql += ", " + pg.ident(c.name) + " " + c.sql_type();
  return sql + ", PRIMARY KEY (shop, recno))";
}

// The columns are named in the order in which RowReader::append_copy_line() writes its values; the
// two have to change together.
std::string copy_sql(Pg& pg, const Mirror& m) {
  std::string sql = "COPY " + pg.ident(m.table) + " (shop, recno, deleted, row_hash";
  for (const Column& c : m.columns) sql += ", " + pg.ident(c.name);
  return sql + ") FROM STDIN";
}

// Ends an open transaction with ROLLBACK when it goes out of scope, so an early return undoes the
// work and releases the advisory lock taken inside.
class Transaction {
 public:
  explicit Transaction(Pg& pg) : pg_(pg) {}
  ~Transaction() {
    if (open_) pg_.run("ROLLBACK", nullptr);
  }
  bool begin(std::string* error) { return open_ = pg_.run("BEGIN", error); }
  bool commit(std::string* error) {
    // Cleared before COMMIT is sent, so that the destructor does not follow it with a ROLLBACK,
    // whatever the result.
    open_ = false;
    return pg_.run("COMMIT", error);
  }

 private:
  Pg& pg_;
  bool open_ = false;
};

// One table of the folder into the database.
class TableSync {
 public:
  // Connection, settings and table definition are held by reference and must outlive this object.
  // mirror_ is a member because reader_ refers to it.
  TableSync(Pg& pg, const SyncSettings& s, const catalogue::TableDef& def)
      : pg_(pg), s_(s), def_(def), mirror_(mirror_of(def)) {
    report_.table = mirror_.table;
  }

  ~TableSync() {
    // The reader's cursor stands on the table, so it goes before the table is closed.
    reader_.reset();
    if (table_) table_->close();
  }

  TableReport run() {
    const std::string path = catalogue::table_path(def_, velmo::store_path(velmo::program_folder()));
    if (!QFile::exists(from_std(path))) {
      report_.outcome = TableReport::Outcome::missing;
      return report_;
    }
    auto opened = xbase::open_table(path, {xbase::Share::shared, true});
    if (!opened.ok()) return fail(opened.status().code() == xbase::Code::locked
                                      ? ko("다른 PC에서 단독으로 사용 중이라 다음 실행에 복사합니다")
                                      : ko("표를 열 수 없습니다: ") + from_std(opened.status().message()));
    table_ = opened.value();
    auto count = table_->record_count();
    if (!count.ok()) return fail(ko("표를 읽을 수 없습니다: ") + from_std(count.status().message()));
    // The count is fixed here for the whole run; a row appended later waits for the next one.
    report_.rows = count.value();
    reader_ = std::make_unique<RowReader>(mirror_, table_);

    // Record numbers start at 1, so record r has its hash at index r - 1.
    hashes_.assign(report_.rows, 0);

    std::string err;
    Transaction tx(pg_);
    if (!tx.begin(&err)) return fail_db(err);
    const std::string lock_key = s_.shop + '/' + mirror_.table;
    // Makes a second run for the same shop and table wait until this transaction ends. It comes
    // before velmo_sync is read, so the state seen below is not overtaken by another run.
    if (!pg_.run("SELECT pg_advisory_xact_lock(hashtext($1))", {PgParam::text(lock_key)}, &err)) return fail_db(err);

    PgResult state = pg_.exec("SELECT rows, digests FROM velmo_sync WHERE shop = $1 AND tbl = $2",
                              {PgParam::text(s_.shop), PgParam::text(mirror_.table)}, true);
    if (!state.ok()) return fail_db(state.error());
    bool known = state.rows() == 1;
    uint32_t old_rows = 0;
    std::vector<uint64_t> old_digests;
    if (known) {
      std::string_view n = state.bytes(0, 0);
      // The highest byte comes first: 00 00 01 2C builds up to 1 * 256 + 44 = 300.
      for (char c : n) old_rows = (old_rows << 8) | uint8_t(c);  // int4, network order
      old_digests = digests_of(state.bytes(0, 1));
    }
    std::vector<uint32_t> send;    // record numbers to copy
    std::vector<uint32_t> remove;  // record numbers to delete first
    std::vector<uint64_t> digests;
    // Without a stored state there is nothing to compare with. With fewer rows than before, the
    // record numbers past the new end would stay in the database, since changed_rows() looks no
    // further than the present count.
    const bool replace = !known || report_.rows < old_rows;
    if (replace) {
      // Every row goes: its hash is taken as it is copied.
      for (uint32_t r = 1; r <= report_.rows; ++r) send.push_back(r);
    } else {
      // The hashes of the rows as they stand now.
      for (uint32_t r = 1; r <= report_.rows; ++r) {
        if (!reader_->load(r)) return fail(ko("행을 읽을 수 없습니다: ") + QString::number(r));
        hashes_[r - 1] = reader_->hash();
      }
      digests = block_digests(hashes_);
      if (!changed_rows(old_rows, old_digests, digests, &send, &err)) return fail_db(err);
      // A row past old_rows is new and has no copy to delete. With old_rows 10 and rows 4 and 11
      // to send, just 4 is removed first; left in place, it would clash with the primary key
      // (shop, recno).
      for (uint32_t r : send)
        if (r <= old_rows) remove.push_back(r);
    }
    // An empty send list is not enough: the digests can differ from the stored ones although the
    // row hashes agree, and then the run goes on to store the present digests.
    if (!replace && send.empty() && digests == old_digests && report_.rows == old_rows) {
      report_.outcome = TableReport::Outcome::unchanged;
      return report_;  // the transaction ends without a change
    }

    if (replace) {
      // Other shops keep their rows in the same table, so the delete is limited to this one.
      PgResult del = pg_.exec("DELETE FROM " + pg_.ident(mirror_.table) + " WHERE shop = $1", {PgParam::text(s_.shop)});
      if (!del.ok()) return fail_db(del.error());
      report_.removed = uint32_t(del.affected());
    } else if (!remove.empty()) {
      PgResult del = pg_.exec("DELETE FROM " + pg_.ident(mirror_.table) + " WHERE shop = $1 AND recno = ANY($2::integer[])",
                              {PgParam::text(s_.shop), PgParam::text(int_array(remove))});
      if (!del.ok()) return fail_db(del.error());
      report_.removed = uint32_t(remove.size());
    }
    if (!send.empty() && !copy_rows(send, &err)) return fail_db(err);

    // The digests of what now stands in the database: rows re-read for the
    // copy carry the hash of the bytes that were sent.
    const std::string stored = digest_bytes(block_digests(hashes_));
    uint32_t be = report_.rows;
    std::string rows_bytes(4, '\0');
    // Writes the count as a binary int4, the reverse of the reading loop above: 300 becomes 00 00
    // 01 2C.
    for (int i = 3; i >= 0; --i, be >>= 8) rows_bytes[size_t(i)] = char(be & 0xff);
    if (!pg_.run("INSERT INTO velmo_sync (shop, tbl, rows, digests, synced_at) VALUES ($1, $2, $3, $4, now()) "
                 "ON CONFLICT (shop, tbl) DO UPDATE SET rows = EXCLUDED.rows, digests = EXCLUDED.digests, "
                 "synced_at = EXCLUDED.synced_at",
                 {PgParam::text(s_.shop), PgParam::text(mirror_.table), PgParam::bytes(rows_bytes), PgParam::bytes(stored)},
                 &err))
      return fail_db(err);
    if (!tx.commit(&err)) return fail_db(err);
    report_.sent = uint32_t(send.size());
    report_.outcome = replace ? TableReport::Outcome::replaced : TableReport::Outcome::updated;
    return report_;
  }

 private:
  TableReport fail(const QString& why) {
    report_.outcome = TableReport::Outcome::failed;
    report_.message = why;
    return report_;
  }
  TableReport fail_db(const std::string& err) { return fail(ko("데이터베이스 오류: ") + from_std(err)); }

  // Rows whose hash differs from the stored one, block by block where the
  // block's digest differs, and every row past the stored count.
  bool changed_rows(uint32_t old_rows, const std::vector<uint64_t>& old_digests, const std::vector<uint64_t>& digests,
                    std::vector<uint32_t>* out, std::string* err) {
    for (size_t b = 0; b < digests.size(); ++b) {
      // Block b covers the records b * kBlockRows + 1 to (b + 1) * kBlockRows, the last block
      // ending at the row count.
      const uint32_t first = uint32_t(b * kBlockRows) + 1;
      const uint32_t last = std::min<uint32_t>(report_.rows, uint32_t((b + 1) * kBlockRows));
      // A matching digest spares the query for the whole block. A block that reaches past old_rows
      // is compared in any case, because its new rows must be sent.
      if (b < old_digests.size() && old_digests[b] == digests[b] && last <= old_rows) continue;
      std::map<uint32_t, uint64_t> stored;
      // A block that starts after the stored count has no rows to fetch; stored stays empty and
      // the loop below sends the whole block.
      if (first <= old_rows) {
        PgResult r = pg_.exec("SELECT recno, row_hash FROM " + pg_.ident(mirror_.table) +
                                  " WHERE shop = $1 AND recno BETWEEN $2 AND $3",
                              {PgParam::text(s_.shop), PgParam::text(std::to_string(first)),
                               PgParam::text(std::to_string(std::min(last, old_rows)))});
        if (!r.ok()) {
          *err = r.error();
          return false;
        }
        for (int i = 0; i < r.rows(); ++i)
          stored[uint32_t(std::stoul(r.text(i, 0)))] = uint64_t(std::stoll(r.text(i, 1)));
      }
      for (uint32_t n = first; n <= last; ++n) {
        auto it = stored.find(n);
        // A row the database lacks is sent like a changed one, so rows missing from a compared
        // block are restored.
        if (it == stored.end() || it->second != hashes_[n - 1]) out->push_back(n);
      }
    }
    return true;
  }

  bool copy_rows(const std::vector<uint32_t>& rows, std::string* err) {
    // From here until copy_end() the connection takes nothing but COPY data, so every later way
    // out of this method calls copy_end().
    if (!pg_.copy_begin(copy_sql(pg_, mirror_), err)) return false;
    std::string shop;
    // Escaped once for all rows, as append_copy_line() writes the shop unchanged.
    append_copy_text(shop, s_.shop);
    std::string buf;
    for (uint32_t r : rows) {
      if (!reader_->load(r)) {
        *err = "row " + std::to_string(r) + " cannot be read";
        // Ends the COPY so that the connection accepts the ROLLBACK to come, which also discards
        // the rows already sent. The null argument keeps the message in *err from being
        // overwritten.
        pg_.copy_end(nullptr);
        return false;
      }
      // The row may have changed since it was compared. Its hash is taken again from the bytes now
      // being sent, so the stored digests match the copied rows.
      hashes_[r - 1] = reader_->hash();
      reader_->append_copy_line(buf, shop);
      // Lines are gathered into pieces of about 1 MiB, which saves a libpq call per row and keeps
      // the whole table from piling up in memory.
      if (buf.size() >= (1u << 20)) {
        if (!pg_.copy_send(buf, err)) return pg_.copy_end(nullptr), false;
        buf.clear();
      }
    }
    // Sends what is left under the limit; with no rows left over, copy_send() accepts the empty
    // buffer.
    if (!pg_.copy_send(buf, err)) return pg_.copy_end(nullptr), false;
    return pg_.copy_end(err);
  }

  Pg& pg_;
  const SyncSettings& s_;
  const catalogue::TableDef& def_;
  Mirror mirror_;
  TableReport report_;
  std::shared_ptr<xbase::Table> table_;
  std::unique_ptr<RowReader> reader_;
  std::vector<uint64_t> hashes_;
};

}  // namespace

// Runs as one transaction, so a failure at any step leaves the schema as it was. error must not be
// null, as some of the paths write to it directly.
bool ensure_schema(Pg& pg, std::string* error) {
  Transaction tx(pg);
  if (!tx.begin(error)) return false;
  // Two shops starting at once must not both create the same table.
  if (!pg.run("SELECT pg_advisory_xact_lock(hashtext('velmosync schema'))", error)) return false;
  if (!pg.run("CREATE TABLE IF NOT EXISTS velmo_sync (shop text NOT NULL, tbl text NOT NULL, rows integer NOT NULL, "
              "digests bytea NOT NULL, synced_at timestamptz NOT NULL, PRIMARY KEY (shop, tbl))",
              error))
    return false;
  // Read before the loop creates tables, so the set shows which tables and columns existed
  // beforehand.
  PgResult have = pg.exec(
      "SELECT table_name::text, column_name::text FROM information_schema.columns WHERE table_schema = current_schema()");
  if (!have.ok()) return *error = have.error(), false;
  std::set<std::pair<std::string, std::string>> columns;
  for (int i = 0; i < have.rows(); ++i) columns.insert({have.text(i, 0), have.text(i, 1)});
  for (const catalogue::TableDef& def : catalogue::tables()) {
    const Mirror m = mirror_of(def);
    if (!pg.run(create_table_sql(pg, m), error)) return false;
    // A table made by an older velmosync gets the columns it lacks; every
    // shop's rows of it are then sent anew, so the new columns are filled.
    bool added = false;
    for (const Column& c : m.columns) {
      // No recno in the set means that the table did not exist, and the CREATE above has just made
      // it with all its columns. Otherwise a column absent from the set has to be added.
      if (columns.count({m.table, c.name}) || !columns.count({m.table, "recno"})) continue;
      if (!pg.run("ALTER TABLE " + pg.ident(m.table) + " ADD COLUMN " + pg.ident(c.name) + " " + c.sql_type(), error))
        return false;
      added = true;
    }
    // Without its velmo_sync row a table counts as unknown, and TableSync::run() then replaces all
    // of the shop's rows.
    if (added && !pg.run("DELETE FROM velmo_sync WHERE tbl = $1", {PgParam::text(m.table)}, error)) return false;
  }
  // The views are replaced only when this program's differ from those in
  // place: replacing a view waits for every report reading it.
  if (!pg.run("CREATE TABLE IF NOT EXISTS velmo_schema (views text NOT NULL)", error)) return false;
  // The hash of the view script serves as its version, so an edit to the script is enough to have
  // the views replaced.
  const std::string version = std::to_string(row_hash(views_sql(), {}));
  PgResult current = pg.exec("SELECT views FROM velmo_schema");
  if (!current.ok()) return *error = current.error(), false;
  // The table is meant to hold a single row; any other number counts as outdated, and the DELETE
  // and INSERT below bring it back to one.
  if (current.rows() != 1 || current.text(0, 0) != version) {
    if (!pg.run(views_sql(), error)) return false;
    if (!pg.run("DELETE FROM velmo_schema", error)) return false;
    if (!pg.run("INSERT INTO velmo_schema (views) VALUES ($1)", {PgParam::text(version)}, error)) return false;
  }
  return tx.commit(error);
}

bool SyncReport::ok() const {
  // A missing table does not make the run fail; a failed one does.
  if (!connected) return false;
  for (const TableReport& t : tables)
    if (t.outcome == TableReport::Outcome::failed) return false;
  return true;
}

QStringList SyncReport::lines() const {
  QStringList out;
  if (!connected) {
    out << ko("본사 데이터베이스에 보내지 못했습니다: ") + error;
    return out;
  }
  int changed = 0, failed = 0;
  for (const TableReport& t : tables) {
    const QString name = from_std(t.table);
    switch (t.outcome) {
      case TableReport::Outcome::unchanged: break;
      case TableReport::Outcome::missing: out << name + ko(": 표가 없습니다"); break;
      case TableReport::Outcome::updated:
        ++changed;
        // Removed rows are the changed ones and are among those sent: 5 sent and 2 removed reads
        // as 3 new and 2 changed. The difference cannot go below zero.
        out << name + ko(": 새 행 %1, 바뀐 행 %2 보냄").arg(t.sent - t.removed).arg(t.removed);
        break;
      case TableReport::Outcome::replaced:
        if (t.sent == 0 && t.removed == 0) break;  // an empty table seen for the first time
        ++changed;
        out << name + ko(": 전체 %1행 새로 보냄 (이전 %2행 지움)").arg(t.sent).arg(t.removed);
        break;
      case TableReport::Outcome::failed:
        ++failed;
        out << name + ko(": 실패 - ") + t.message;
        break;
    }
  }
  // A failure takes the place of the closing success line, but the lines of the tables that were
  // sent stay above it.
  out << (failed ? ko("표 %1개를 보내지 못했습니다. 다음 실행에 다시 보냅니다.").arg(failed)
                 : ko("본사 데이터베이스와 맞췄습니다 (바뀐 표 %1개).").arg(changed));
  return out;
}

bool settings_from_folder(const QString& folder, SyncSettings* out, QString* error) {
  *out = SyncSettings{};
  out->folder = folder;
  const QString conninfo = settings::head_office_connection();
  out->login.conninfo = conninfo.toStdString();
  std::string why;
  // Must come before the password check, which answers false for a string libpq cannot parse and
  // would let it pass.
  if (!conninfo_valid(out->login.conninfo, &why)) {
    *error = ko("config.ini [HeadOffice] Connection 값을 읽을 수 없습니다: ") + from_std(why);
    return false;
  }
  if (conninfo_has_password(out->login.conninfo)) {
    *error = ko("config.ini [HeadOffice] Connection에 비밀번호를 두지 마십시오. 비밀번호는 PasswordFile 파일이나 "
                "PGPASSWORD 환경변수로 줍니다.");
    return false;
  }
  // With no file set the password stays empty, and libpq looks for one in its own places.
  const QString password_file = settings::head_office_password_file();
  if (!password_file.isEmpty()) {
    QFile f(velmo::path(password_file));
    if (!f.open(QIODevice::ReadOnly)) {
      *error = ko("비밀번호 파일을 읽을 수 없습니다: ") + password_file;
      return false;
    }
    // The password is the file's first line. Just the line ends are cut off, so blanks at its end
    // remain part of it.
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    out->login.password = line.toStdString();
  }
  QString shop = settings::head_office_shop();
  // The head office name for the shop has priority; the general shop ID stands in when it is
  // empty. The result is part of the key of each copied row.
  if (shop.isEmpty()) shop = settings::shop_id();
  out->shop = shop.toUtf8().toStdString();
  return true;
}

SyncReport run_sync(const SyncSettings& s) {
  SyncReport report;
  std::string err;
  auto pg = Pg::connect(s.login, &err);
  if (!pg) {
    report.error = from_std(err);
    return report;
  }
  // A schema failure leaves connected false, so it is reported like a failed connection and no
  // table is tried.
  if (!ensure_schema(*pg, &err)) {
    report.error = from_std(err);
    return report;
  }
  report.connected = true;
  // Each table commits or rolls back by itself, so one that fails does not undo those before it or
  // stop those after it.
  for (const catalogue::TableDef& def : catalogue::tables()) report.tables.push_back(TableSync(*pg, s, def).run());
  return report;
}

}  // namespace velmo::headoffice

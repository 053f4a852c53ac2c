// The database check: brings the program folder's data into a known state.
//
// It creates missing folders, gives every missing table its first contents
// (a backup copy, a shipped seed or an empty table, tried in the order the
// catalogue lists), removes rows that lack their key, packs every table,
// rebuilds every index tag from scratch, converts a `work` table of the old
// layout, and builds the address table `adposddd` of the quick postal search
// from `posddds` when it is missing. It works on the table files directly,
// each opened for exclusive use, one at a time: it must run while no other
// workstation uses the data.
//
// The eight steps and their tables:
//   1 config                        4 card  (rows with blank id1 removed)
//   2 member1, tel  (blank id1),    5 work  (blank id1; old layout converted)
//     member2       (blank name)    6 posddds, address build, adposddd
//   3 menulist      (blank sort)    7 worker, worktime, preport, daymemo,
//                                     delete (the deletion log: never packed)
//                                   8 expdmoney, exppmoney, expmoney
// Before anything changes, every table is claimed for exclusive use at
// once; while another workstation holds any of them the check changes
// nothing and says so. Each table then: open it exclusively, remove its
// index, mark the rows of the step's rule, pack (which also removes rows
// screens had marked), build its tags in the catalogue's order, close it.
// order2, inout and iodetail are created and backed up but neither packed
// nor indexed.
//
// Progress runs from 0 to 330 units; after step n it stands at 330 * n / 10
// (264 after the last step).
//
// Repairs, in place, keeping every readable row: a row torn at the end is
// dropped, a damaged index or one whose tags cannot be evaluated is built
// anew from the catalogue, a lost or damaged memo file comes back from the
// backup when every memo reads from it (else it is made empty and the rows
// that lost memos are named), a damaged config is made anew. A table whose
// header is damaged is taken from its backup copy (or made empty) and every
// readable row of the damaged file the copy lacks is added back; the
// damaged files are kept aside under a dated name (".orig"), with their
// readable rows as a table the browser opens. Checkouts left half stored
// are finished from their visit rows.
//
// Errors: every error of the run is kept (problems()); 2091 is not shown
// as it arises, any other error goes to Hooks::report. Each run ends with
// a summary (summary_text()), added to dbcheck.log in the program folder.
//
// Plain C++ over the table store and the catalogue; text is CP949 bytes,
// paths are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/status.h"
#include "shell/errors.h"

namespace velmo::catalogue {
struct TableDef;
}

namespace velmo::dbcheck {

// What a run did, for the summary on screen and in the log.
struct Summary {
  int tables_checked = 0;
  int keyless_removed = 0;   // rows without their key, removed
  int rows_packed = 0;       // rows removed by the packs (marked ones included)
  std::vector<std::string> repairs;       // Korean, one per repair
  std::vector<std::string> not_repaired;  // Korean, with what to do
};

inline constexpr int progress_max = 330;

struct Problem {
  std::string place;  // the step ("step2", "first_contents", "migrate", ...)
  int line = 0;
  int number = 0;         // error number (shell/errors.h)
  std::string message;    // Korean text with the store's detail (UTF-8)
};

struct Hooks {
  std::function<void(int units)> progress;             // 0 .. progress_max
  std::function<void(const std::string& utf8)> heading;  // "색인작성" / "우편번호정리"
  std::function<void(const Problem&)> report;          // every error but 2091
};

class Check {
 public:
  Check(std::string program_dir, std::string cuser, Hooks hooks = {});
  ~Check();

  // Before anything is shown: creates the folders, deletes this
  // workstation's print-job files, makes rows marked deleted visible.
  void open();
  // First contents, then steps 1 to 8 with their progress.
  void run();
  void first_contents();
  // One step, 1 to 8.
  void step(int n);
  // Hides rows marked deleted again (also done by the destructor).
  void close();

  int progress() const { return progress_; }
  // How many 2091 errors were passed over.
  int passed_over() const { return passed_over_; }
  const Summary& summary() const { return summary_; }
  // The summary in Korean, as the window shows it and the log keeps it.
  std::string summary_text() const;
  // True when the run repaired something, left something unrepaired or met
  // an error: then the summary is shown, not only logged.
  bool needs_attention() const {
    return !summary_.repairs.empty() || !summary_.not_repaired.empty() || !problems_.empty();
  }
  // Every error of the run, 2091 included, in the order they arose.
  const std::vector<Problem>& problems() const { return problems_; }
  // True when another workstation held a table and nothing was changed.
  bool refused() const { return refused_; }
  // Damaged files that were set aside (their new names), if any.
  const std::vector<std::string>& set_aside() const { return set_aside_; }

 private:
  struct Rule;
  void set_progress(int units);
  void set_heading(const std::string& text);
  // false when `s` failed; reports it unless it is 2091.
  bool ok(const xbase::Status& s, errors::Doing doing, const char* place, int line);
  void tidy(const std::string& table, const char* blank_field, const char* place);
  bool tidy_once(const std::string& table, const char* blank_field, const char* place, bool& corrupt);
  bool claim_every_table();
  bool rebuild_from_rows(const std::string& table, const char* place);
  bool repair_memo(const catalogue::TableDef& def, const char* place);
  std::string set_aside_files(const catalogue::TableDef& def, const char* only_ext);
  void note_repair(const std::string& table, const std::string& korean);
  void migrate_work_if_old();
  void address_build();
  std::string dir(const char* sub) const;

  std::string program_dir_;
  std::string cuser_;
  Hooks hooks_;
  int progress_ = 0;
  int passed_over_ = 0;
  bool opened_ = false;
  bool refused_ = false;
  std::vector<std::string> set_aside_;
  Summary summary_;
  std::vector<Problem> problems_;
  void write_log();
};

}  // namespace velmo::dbcheck

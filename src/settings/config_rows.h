// The rows of the settings table `config`, behind a small interface.
//
// Two kinds of rows live in `config` (program folder; fields id1 2, item1,
// item2, itemdct, itemid 20 characters each; tag `config` on
// id1 + item1 + item2):
// - window positions, one row per workstation and window: id1 "y", item1 the
//   workstation ID, item2 the window's key, itemdct its left edge and itemid
//   its top edge, each a number right-aligned in 4 characters;
// - postal-lookup memory, one row per level shared by every workstation:
//   id1 "p", item1 "우편번호1" to "우편번호4"; levels 1 to 3 keep the last
//   chosen code in item2, level 4 the last quick-search text in itemdct and
//   the last postal code shown in itemid.
// The table store implements ConfigRows over the shared `config` cursor; the
// window-placement helper and the postal lookup only see this interface.
// MemoryConfigRows serves tests and a run without the table.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace velmo::settings {

struct WindowPosition {
  int left = 0;
  int top = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct PostalRow {
  QString item2;    // levels 1 to 3: the remembered code
  QString itemdct;  // level 4: the last quick-search text
  QString itemid;   // level 4: the last postal code shown
  bool operator==(const PostalRow&) const = default;
};

class ConfigRows {
 public:
  virtual ~ConfigRows() = default;
  // The window's remembered position on this workstation; none without a row.
  virtual std::optional<WindowPosition> window_position(const QString& cuser, const QString& window) = 0;
  // Rewrites the row, appending it first when it is missing. False when the
  // table refused.
  virtual bool set_window_position(const QString& cuser, const QString& window, const WindowPosition& at) = 0;
  // level 1 to 4; none without a row.
  virtual std::optional<PostalRow> postal_row(int level) = 0;
  virtual bool set_postal_row(int level, const PostalRow& row) = 0;
};

// The rows as plain values in memory.
class MemoryConfigRows : public ConfigRows {
 public:
  std::optional<WindowPosition> window_position(const QString& cuser, const QString& window) override;
  bool set_window_position(const QString& cuser, const QString& window, const WindowPosition& at) override;
  std::optional<PostalRow> postal_row(int level) override;
  bool set_postal_row(int level, const PostalRow& row) override;

 private:
  std::map<std::pair<QString, QString>, WindowPosition> windows_;
  std::map<int, PostalRow> postal_;
};

// The process's rows: what install_config_rows() put there, else a
// MemoryConfigRows of the process (positions then last for the run only).
ConfigRows& config_rows();
// The application installs the table-backed rows once `config` is open, and
// takes them away (nullptr) before it closes the table. Not owned.
void install_config_rows(ConfigRows* rows);

// Stored forms, for the implementation over the table.
// id1 of window rows and of postal rows, as stored (padded to 2).
inline constexpr char kWindowRowKind[] = "y ";
inline constexpr char kPostalRowKind[] = "p ";
// Seek key of a window row: "y " + the workstation ID padded or cut to 20
// bytes + the window key (CP949 bytes).
std::string window_row_key(const QString& cuser, const QString& window);
// An edge as stored: right-aligned in 4 characters (values beyond -999 and
// 9999 are held at those bounds).
std::string edge_text(int edge);
// An edge read back: the numeric value of the first 4 characters.
int edge_value(std::string_view stored);
// item1 of a postal row ("우편번호1" ...), and the defaults a fresh row takes
// (" 1", " 1", "  1", blank).
QString postal_row_name(int level);
PostalRow postal_row_default(int level);

}  // namespace velmo::settings

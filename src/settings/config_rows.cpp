/*
 * Keeps window positions and postal-lookup rows in two maps, picks which store the process uses,
 * and builds the text forms in which a table holds them. Callers reach the store through
 * config_rows(), which falls back to the maps while nothing else is installed.
 */
#include "config_rows.h"

#include <algorithm>

#include "common/cp949.h"
#include "common/numbers.h"

namespace velmo::settings {

std::optional<WindowPosition> MemoryConfigRows::window_position(const QString& cuser, const QString& window) {
  const auto it = windows_.find({cuser, window});
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

bool MemoryConfigRows::set_window_position(const QString& cuser, const QString& window, const WindowPosition& at) {
  windows_[{cuser, window}] = at;
  return true;
}

std::optional<PostalRow> MemoryConfigRows::postal_row(int level) {
  const auto it = postal_.find(level);
  if (it == postal_.end()) return std::nullopt;
  return it->second;
}

bool MemoryConfigRows::set_postal_row(int level, const PostalRow& row) {
  // Levels are checked only on writing, so postal_row() with another level simply finds no row.
  if (level < 1 || level > 4) return false;
  postal_[level] = row;
  return true;
}

namespace {
ConfigRows* installed = nullptr;
}  // namespace

ConfigRows& config_rows() {
  static MemoryConfigRows fallback;
  return installed ? *installed : fallback;
}

void install_config_rows(ConfigRows* rows) { installed = rows; }

std::string window_row_key(const QString& cuser, const QString& window) {
  return std::string(kWindowRowKind) + cp949::field(cuser, 20) + cp949::to_std(window);
}

std::string edge_text(int edge) {
  // The bounds keep the text within 4 characters, so the padding count below cannot go negative:
  // 57 gives "  57", -1200 gives "-999".
  const int held = std::clamp(edge, -999, 9999);
  std::string s = std::to_string(held);
  return std::string(4 - s.size(), ' ') + s;
}

int edge_value(std::string_view stored) { return int(val(stored.substr(0, 4))); }

QString postal_row_name(int level) { return QStringLiteral("우편번호") + QString::number(level); }

PostalRow postal_row_default(int level) {
  PostalRow r;
  if (level == 1 || level == 2) r.item2 = QStringLiteral(" 1");
  if (level == 3) r.item2 = QStringLiteral("  1");
  return r;
}

}  // namespace velmo::settings

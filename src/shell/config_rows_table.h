// The rows of the settings table `config` over the shared `config` cursor:
// window positions per workstation and the postal lookup's memory (see
// settings/config_rows.h for the row kinds). The application object installs
// it once `config` is open and takes it away before it closes the table.
#pragma once

#include <optional>

#include "xbase/table.h"
#include "settings/config_rows.h"

namespace velmo {

class TableConfigRows : public settings::ConfigRows {
 public:
  // `cursor` is the shared `config` cursor (order tag config); its order is
  // set again before each seek, since screens may have changed it.
  explicit TableConfigRows(xbase::Cursor& cursor) : cursor_(cursor) {}

  std::optional<settings::WindowPosition> window_position(const QString& cuser, const QString& window) override;
  bool set_window_position(const QString& cuser, const QString& window,
                           const settings::WindowPosition& at) override;
  std::optional<settings::PostalRow> postal_row(int level) override;
  bool set_postal_row(int level, const settings::PostalRow& row) override;

 private:
  bool seek(const std::string& key);
  bool seek_window(const QString& cuser, const QString& window);
  xbase::Cursor& cursor_;
};

}  // namespace velmo

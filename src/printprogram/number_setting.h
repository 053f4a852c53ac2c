// The number setting: three digits that choose the number pictures of the
// title cells (11,1), (11,2) and (11,3).
//
// "320" unless the optional settings table `aconfig` in the program folder
// holds a row for the workstation: ordered by its tag `aconfig`, the first
// row whose key begins with "x " + workstation ID gives the first three
// characters of its field `itemid`. This system never creates `aconfig`.
//
// The digit table itself is the common one (common/numbers.h):
//   digit  (11,1)              (11,2)                (11,3)
//   "0"    @Z 9,999,999        @Z 999,999,999        @Z 999,999,999,999
//   "1"    @Z 9,999,999.9      @Z 999,999,999.9      @Z 999,999,999,999.9
//   "2"    @Z 9,999,999.99     @Z 999,999,999.99     @Z 999,999,999,999.99
//   "3"    @Z 9,999,999.999    @Z 999,999,999        @Z 999,999,999,999
//   other  as "0"
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "printprogram/title_cells.h"

namespace velmo::printprogram {

inline constexpr char kDefaultNumberSetting[] = "320";

std::array<QString, 3> number_pictures(const QByteArray& setting);
void set_number_pictures(TitleCells& cells, const QByteArray& setting);

struct SettingRead {
  QByteArray setting = kDefaultNumberSetting;
  QString error;  // not empty: `aconfig` exists but could not be read
};

// Reads the number setting for `cuser` from "aconfig.dbf" in `folder`.
SettingRead read_number_setting(const QString& folder, const QString& cuser);

}  // namespace velmo::printprogram

/*
 * Looks up a workstation's setting in the optional aconfig table and turns a setting into the
 * pictures kept in the title cells. The read starts from the default and replaces it only when a
 * row is found, so a missing table or row is no error. The caller hands the result to
 * set_number_pictures() itself.
 */
#include "number_setting.h"

#include <QDir>
#include <QFileInfo>

#include "common/cp949.h"
#include "common/numbers.h"
#include "xbase/table.h"

namespace velmo::printprogram {

std::array<QString, 3> number_pictures(const QByteArray& setting) {
  return velmo::number_pictures(std::string_view(setting.constData(), size_t(setting.size())));
}

void set_number_pictures(TitleCells& cells, const QByteArray& setting) {
  const auto p = number_pictures(setting);
  // The array counts from 0 and the cells from 1: p[0] goes to (11,1), p[2] to (11,3).
  for (int i = 0; i < 3; ++i) cells.set(11, i + 1, p[size_t(i)]);
}

SettingRead read_number_setting(const QString& folder, const QString& cuser) {
  SettingRead out;
  const QString path = QDir(folder).filePath(QStringLiteral("aconfig.dbf"));
  if (!QFileInfo::exists(path)) return out;

  const auto fail = [&](const xbase::Status& s) {
    out.error = QStringLiteral("aconfig.dbf: ") + QString::fromStdString(s.to_string());
    return out;
  };
  auto opened = xbase::open_table(path.toStdString());
  if (!opened.ok()) return fail(opened.status());
  {
    // The cursor lives only in this block, so it is gone before the table is closed.
    xbase::Cursor cursor(opened.value());
    if (xbase::Status s = cursor.set_order("aconfig"); !s.ok()) return fail(s);
    if (xbase::Status s = cursor.seek(std::string("x ") + velmo::cp949::to_std(cuser)); !s.ok()) return fail(s);
    if (cursor.found()) {
      if (cursor.table().field_index("itemid") < 0)
        return fail(xbase::Status(xbase::Code::not_found, "no field itemid"));
      const std::string itemid = cursor.text("itemid");
      out.setting = QByteArray::fromStdString(itemid.substr(0, 3));
    }
  }
  opened.value()->close();
  return out;
}

}  // namespace velmo::printprogram

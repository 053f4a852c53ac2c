// The title cells `pdata`: 11 rows by 10 columns of text every layout reads.
//
// Rows 1 to 4 come from the Line keys of the job text file; which key fills
// which cells depends on the form name (fill_title_cells). Row 2 column 1
// may hold one of the fixed titles "결  산  서" and "발  주  서". Row 11
// columns 1 to 3 hold the number pictures (number_setting.h). A cell that
// nothing fills is empty. Cells are addressed from 1, as the layouts write
// them; an address outside the grid reads as empty and is not written.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

namespace velmo::printprogram {

class TitleCells {
 public:
  static constexpr int kRows = 11;
  static constexpr int kColumns = 10;

  QString cell(int row, int column) const;
  void set(int row, int column, const QString& text);
  void clear();

 private:
  std::array<QString, kRows * kColumns> cells_{};
};

// The tax-bill family ("taxbill1", "taxbill2", "lcustomerp").
bool is_taxbill_form(const QByteArray& form);

// Fills rows 1 to 4 from the job's Line keys as the form name asks.
// `read_key` returns a key's raw value (at most 199 bytes) from the job text
// file, empty when missing. Except for the tax-bill family the cells that
// are read are emptied first, so a missing key leaves them empty.
void fill_title_cells(TitleCells& cells, const QByteArray& form,
                      const std::function<QByteArray(const QByteArray& key)>& read_key);

}  // namespace velmo::printprogram

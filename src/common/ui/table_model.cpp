/*
 * Presents the records of a shared cursor as table rows and writes edited cells back. refresh()
 * walks cursor_ once and keeps the record numbers in recnos_; cells are then read and written
 * through reader_, which has its own position on the same table, so painting does not move the
 * shared cursor. row_values() caches one decoded row, on which data() draws. After a write,
 * setData() drops that row, signals its own views and has the other live models on the same table
 * path refresh.
 */
#include "table_model.h"

#include <algorithm>

#include "common/cp949.h"
#include "common/numbers.h"
#include "common/ui/input_guard.h"
#include "shell/errors.h"

namespace velmo {
namespace {

bool numeric_type(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'Y' || t == 'B'; }

// Filled by the constructor and emptied by the destructor, so notify_table_changed() meets no dead
// model. There is no lock: models have to be made, dropped and notified on one thread.
std::vector<CursorModel*>& live_models() {
  static std::vector<CursorModel*> models;
  return models;
}

// The same rounding as in setData(), so a cell without a picture shows the value at the precision
// a write would store.
QString plain_number(double v, int decimals) { return QString::number(round_half_away(v, decimals), 'f', decimals); }

}  // namespace

CursorModel::CursorModel(xbase::Cursor& cursor, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), reader_(cursor.table_ptr()), columns_(std::move(columns)) {
  // A negative index marks a column whose field the table does not have. Such a column stays empty
  // and cannot be edited.
  for (const Column& c : columns_) field_of_column_.push_back(cursor_.table().field_index(c.field));
  live_models().push_back(this);
  refresh();
}

CursorModel::~CursorModel() {
  auto& models = live_models();
  models.erase(std::remove(models.begin(), models.end(), this), models.end());
}

void CursorModel::refresh() {
  beginResetModel();
  recnos_.clear();
  // The cache goes by row number, and after the walk the same row may be another record.
  cached_row_ = -1;
  status_ = xbase::Status::Ok();

  // Walk the shared cursor in its order and filter, then put it back.
  const uint32_t was_on = cursor_.recno();
  const bool was_eof = cursor_.eof();
  xbase::Status st = cursor_.first();
  while (st.ok() && !cursor_.eof()) {
    // A failed step ends the walk. The rows found so far stay, and status_ carries the error.
    recnos_.push_back(cursor_.recno());
    st = cursor_.next();
  }
  if (!st.ok()) status_ = st;
  xbase::Status back;
  // Record number 0 means the cursor stood on no record, so there is nothing to go() back to. The
  // end is then reached by stepping past the last record, unless last() already reports the end,
  // as with an empty set.
  if (was_on != 0) {
    back = cursor_.go(was_on);
  } else if (was_eof) {
    back = cursor_.last();
    if (back.ok() && !cursor_.eof()) back = cursor_.next();
  } else {
    back = cursor_.first();
  }
  // An error of the walk itself is kept in preference to one from putting the cursor back.
  if (!back.ok() && status_.ok()) status_ = back;
  endResetModel();
}

int CursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(recnos_.size()); }

int CursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

uint32_t CursorModel::recno(int row) const {
  // 0 stands for no such row; make_current() relies on it to refuse the row without moving the
  // cursor.
  return row >= 0 && row < int(recnos_.size()) ? recnos_[size_t(row)] : 0;
}

int CursorModel::row_of(uint32_t r) const {
  const auto it = std::find(recnos_.begin(), recnos_.end(), r);
  return it == recnos_.end() ? -1 : int(it - recnos_.begin());
}

bool CursorModel::make_current(int row) {
  const uint32_t r = recno(row);
  if (r == 0) return false;
  status_ = cursor_.go(r);
  return status_.ok();
}

// Also -1 when the shared cursor stands on a record that the last refresh() did not list.
int CursorModel::current_row() const { return cursor_.eof() || cursor_.bof() ? -1 : row_of(cursor_.recno()); }

const std::vector<QVariant>& CursorModel::row_values(int row) const {
  if (row == cached_row_) return cached_;
  cached_.assign(columns_.size(), QVariant());
  cached_raw_.assign(columns_.size(), QByteArray());
  // Set before the read, so a record that cannot be read is held as a row of empty values instead
  // of being tried again for each cell. The returned reference shows another row's values after a
  // call for another row.
  cached_row_ = row;
  status_ = reader_.go(recno(row));
  if (!status_.ok() || reader_.eof()) return cached_;
  const std::vector<xbase::Field>& fields = reader_.table().fields();
  for (size_t c = 0; c < columns_.size(); ++c) {
    const int f = field_of_column_[c];
    if (f < 0) continue;
    const xbase::Field& field = fields[size_t(f)];
    if (field.type == 'M') {
      const std::string m = reader_.memo(field.name);
      cached_raw_[c] = QByteArray::fromStdString(m);
      cached_[c] = cp949::decode(m);
    } else if (numeric_type(field.type)) {
      cached_raw_[c] = QByteArray::fromStdString(reader_.text(field.name));
      cached_[c] = reader_.number(field.name);
    } else {
      const std::string t = reader_.text(field.name);
      cached_raw_[c] = QByteArray::fromStdString(t);
      // Only the decoded value loses its trailing blanks; the raw bytes above stay as read. Memo
      // text is not trimmed.
      cached_[c] = cp949::decode(rtrim(std::string_view(t)));
    }
  }
  return cached_;
}

QVariant CursorModel::display(const Column& c, int field, const QVariant& value) const {
  if (field < 0 || !value.isValid()) return QString();
  const xbase::Field& f = reader_.table().fields()[size_t(field)];
  if (!numeric_type(f.type)) return value;
  const double v = value.toDouble();
  // A picture takes precedence over the field's own decimals.
  if (!c.picture.isEmpty()) return format_picture(v, c.picture);
  return plain_number(v, f.decimals);
}

QVariant CursorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const size_t c = size_t(index.column());
  const Column& col = columns_[c];
  const int field = field_of_column_[c];
  switch (role) {
    case Qt::DisplayRole:
      return display(col, field, row_values(index.row())[c]);
    case Qt::EditRole:
      return row_values(index.row())[c];
    case RawRole:
      // Called for its side effect: it loads the row into cached_raw_.
      row_values(index.row());
      return cached_raw_[c];
    case RecnoRole:
      return uint(recno(index.row()));
    case KoreanInputRole:
      return col.korean_input;
    case TextRuleRole: {
      if (field < 0 || !col.editable) return {};
      const xbase::Field& f = reader_.table().fields()[size_t(field)];
      if (f.type != 'C' && f.type != 'M') return {};
      TextRule rule;
      // Width 0 leaves a memo without a limit. multi_line stays false, so a line break pasted into
      // a cell editor becomes a blank.
      rule.width = f.type == 'C' ? f.width : 0;
      rule.no_leading_blanks = col.no_leading_blanks;
      return QVariant::fromValue(rule);
    }
    case Qt::TextAlignmentRole: {
      if (col.alignment) return int(col.alignment);
      const bool number = field >= 0 && numeric_type(reader_.table().fields()[size_t(field)].type);
      return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant CursorModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
    return columns_[size_t(section)].header;
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CursorModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const size_t c = size_t(index.column());
  if (c < columns_.size() && columns_[c].editable && field_of_column_[c] >= 0) f |= Qt::ItemIsEditable;
  return f;
}

bool CursorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
  const size_t c = size_t(index.column());
  if (c >= columns_.size() || !columns_[c].editable || field_of_column_[c] < 0) return false;
  const xbase::Field f = reader_.table().fields()[size_t(field_of_column_[c])];

  // reader_ stands on whichever row was loaded last, so it must be moved to the edited record
  // before the write.
  xbase::Status st = reader_.go(recno(index.row()));
  if (st.ok()) {
    if (numeric_type(f.type)) {
      bool ok = false;
      double v = value.toDouble(&ok);
      if (!ok) v = val(value.toString());
      st = reader_.set_number(f.name, round_half_away(v, f.decimals));
    } else if (f.type == 'M') {
      st = reader_.set_memo(f.name, cp949::to_std(value.toString()));
    } else if (f.type == 'C') {
      // The width counts bytes, so the cut comes after the encoding: ten Hangul syllables are 20
      // bytes in CP949.
      st = reader_.set_text(f.name, cp949::cut(cp949::to_std(value.toString()), f.width));
    } else {
      st = xbase::Status(xbase::Code::unsupported, "the grid does not edit fields of type " + std::string(1, f.type));
    }
  }
  status_ = st;
  // Must precede dataChanged, because views may read the row again during the signal and would get
  // the old values.
  cached_row_ = -1;
  if (!st.ok()) {
    emit write_failed(QString::fromStdString(errors::user_message(st)));
    return false;
  }
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  // This model is passed as the source and skipped, having announced its row itself; a reset would
  // cost its views their selection and open editor. Its rows therefore keep their order until the
  // next refresh(), even if the edit touched a sort key.
  notify_table_changed(cursor_.table().path(), this);
  return true;
}

void notify_table_changed(const std::string& table_path, const QObject* source) {
  // Copy: a refresh may make or drop models.
  const std::vector<CursorModel*> models = live_models();
  for (CursorModel* m : models) {
    if (m == source) continue;
    // Paths are compared as plain strings, so a caller must spell the path as the table does. With
    // a null source no model is skipped.
    if (m->cursor_.table().path() == table_path) m->refresh();
  }
}

}  // namespace velmo

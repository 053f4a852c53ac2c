// What is typed is what is stored: the one guard of every box and cell.
//
// Text boxes and grid cells hold what their field (or INI value) will hold,
// so that the box never shows more than the store keeps:
// - characters code page 949 cannot hold (é, ễ, most Vietnamese and many
//   Chinese characters, emoji) are refused as they arrive, typed or pasted;
// - line breaks, tabs and other control characters become blanks (a memo box
//   keeps its line breaks);
// - where a field must not begin with blanks (names and other sort keys),
//   leading blanks are dropped;
// - the text stays within the field's width in CP949 bytes (a Hangul
//   syllable counts two): what goes over it is refused where it arrives,
//   never cut from the text already there.
// Each refusal shows a short Korean hint beside the box (a tool tip, not a
// modal box: typing goes on) and is announced by InputNotices, where tests
// and anyone else can listen.
//
// Boxes: guard_box() on a QLineEdit or QPlainTextEdit, with the rule of its
// field (field_rule(), from the table's own schema) or of its INI value.
// Cells: CursorModel hands each editable column's rule out under
// CursorModel::TextRuleRole; guard_cell_editor() puts it on the editor a
// delegate made, and GuardedDelegate does both for plain grids.
#pragma once

#include <QObject>
#include <QString>
#include <QStyledItemDelegate>
#include <string_view>

class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QWidget;

namespace xbase {
class Table;
}

namespace velmo {

struct TextRule {
  int width = 0;                   // bytes in CP949; 0: no limit
  bool no_leading_blanks = false;  // names and other sort keys
  bool multi_line = false;         // memo boxes keep their line breaks
};

// What a clean-up refused.
struct Refusal {
  QString characters;  // those code page 949 cannot hold, each once
  bool too_long = false;
  bool any() const { return !characters.isEmpty() || too_long; }
};

// The text a box with `rule` holds for `text`. `caret` (a position in
// `text`, may be null) is where new text arrived: what goes over the width
// is dropped just before it, and it comes back as the same place in the
// result.
QString clean_text(const QString& text, const TextRule& rule, int* caret = nullptr, Refusal* refused = nullptr);

// The Korean hint for a refusal ("" when nothing was refused).
QString refusal_text(const Refusal& r, int width);

// The rule of a table's field: its width for text fields (none for memo
// and the others).
TextRule field_rule(const xbase::Table& table, std::string_view field, bool no_leading_blanks = false);

void guard_box(QLineEdit* box, const TextRule& rule);
void guard_box(QPlainTextEdit* box, const TextRule& rule);
// A guarded box's width changes (the settings form's value box follows its
// entry); the text is cut to it at once.
void set_guard_width(QLineEdit* box, int width);
// The width a guarded box keeps to; 0 without a guard or without a limit.
int guard_width(const QLineEdit* box);

// Puts the rule the model gives for `index` (CursorModel::TextRuleRole) on a
// cell editor; editors that are no text box are left alone.
void guard_cell_editor(QWidget* editor, const QModelIndex& index);

// The standard delegate with guarded editors: the model's rule for each
// cell, or one fixed rule (the labels of a tree, which no table model holds).
class GuardedDelegate : public QStyledItemDelegate {
 public:
  explicit GuardedDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  GuardedDelegate(const TextRule& rule, QObject* parent) : QStyledItemDelegate(parent), rule_(rule), fixed_(true) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TextRule rule_;
  bool fixed_ = false;
};

// Every refusal of every guard, as it happens.
class InputNotices : public QObject {
  Q_OBJECT
 public:
  static InputNotices& instance();
  // Shows the hint beside `box` and announces it.
  void tell(QWidget* box, const QString& text);

 signals:
  void refused(QWidget* box, const QString& text);
};

}  // namespace velmo

Q_DECLARE_METATYPE(velmo::TextRule)

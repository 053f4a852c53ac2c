/*
 * Text is corrected by one function, clean_text(), whichever way it reaches a guarded box. A
 * QLineEdit calls it through a validator before the change is shown, a QPlainTextEdit after each
 * change through PlainGuard. Both pass the caret in, take the corrected text and caret back, and
 * hand a refusal to InputNotices. Cell editors get the same validator from a delegate, with a rule
 * from the model or a fixed one.
 */
#include "common/ui/input_guard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "common/cp949.h"
#include "common/ui/table_model.h"
#include "xbase/table.h"

namespace velmo {
namespace {

// Bytes a character takes in code page 949: the ASCII range one, every
// other character it holds two.
int bytes_of(char32_t cp) { return cp < 0x80 ? 1 : 2; }

bool line_break(char32_t cp) { return cp == u'\n' || cp == u'\r' || cp == 0x2028 || cp == 0x2029 || cp == 0x85; }
bool control(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

// One character of the result, and whether it stands before the caret.
struct Piece {
  char32_t cp;
  bool before_caret;
};

// The caret lands behind the last kept piece that stood before it. For "aéb" with the caret at 2,
// é is dropped, only a is marked, and the caret comes back as 1. Positions count UTF-16 units, so
// a surrogate pair moves it by two.
QString text_of(const std::vector<Piece>& pieces, int* caret) {
  QString out;
  int at = 0;
  for (const Piece& p : pieces) {
    if (p.before_caret) at = int(out.size()) + (QChar::requiresSurrogates(p.cp) ? 2 : 1);
    if (QChar::requiresSurrogates(p.cp)) {
      out += QChar(QChar::highSurrogate(p.cp));
      out += QChar(QChar::lowSurrogate(p.cp));
    } else {
      out += QChar(char16_t(p.cp));
    }
  }
  if (caret) *caret = at;
  return out;
}

class GuardValidator : public QValidator {
 public:
  GuardValidator(const TextRule& rule, QLineEdit* box) : QValidator(box), rule_(rule), box_(box) {}
  TextRule& rule() { return rule_; }

  State validate(QString& input, int& pos) const override {
    Refusal refused;
    int caret = pos;
    const QString clean = clean_text(input, rule_, &caret, &refused);
    if (clean != input) {
      input = clean;
      pos = caret;
    }
    if (refused.any() && box_) InputNotices::instance().tell(box_, refusal_text(refused, rule_.width));
    // The text is already corrected in place, so there is nothing to reject. Invalid would make
    // QLineEdit throw away the whole edit, including the characters that fit.
    return Acceptable;
  }

 private:
  TextRule rule_;
  QPointer<QLineEdit> box_;
};

// QPlainTextEdit has no validator: the text is put right after each change.
class PlainGuard : public QObject {
 public:
  PlainGuard(const TextRule& rule, QPlainTextEdit* box) : QObject(box), rule_(rule), box_(box) {
    connect(box, &QPlainTextEdit::textChanged, this, &PlainGuard::check);
  }

 private:
  void check() {
    if (busy_) return;
    const QString text = box_->toPlainText();
    int caret = box_->textCursor().position();
    Refusal refused;
    const QString clean = clean_text(text, rule_, &caret, &refused);
    if (clean != text) {
      // insertText() fires textChanged again and would re-enter check(); busy_ stops that.
      busy_ = true;
      // Replacing the text through a cursor keeps the undo history, which setPlainText() would
      // clear.
      QTextCursor all(box_->document());
      all.select(QTextCursor::Document);
      all.insertText(clean);
      QTextCursor at(box_->document());
      // clean_text() gives a caret within the result; the bound matters because setPosition()
      // refuses a position past the end.
      at.setPosition(std::min(caret, int(clean.size())));
      box_->setTextCursor(at);
      busy_ = false;
    }
    if (refused.any()) InputNotices::instance().tell(box_, refusal_text(refused, rule_.width));
  }

  TextRule rule_;
  QPlainTextEdit* box_;
  bool busy_ = false;
};

// GuardValidator has no Q_OBJECT, so dynamic_cast has to tell it from other validators. Null means
// that the box has no guard of this kind.
GuardValidator* validator_of(const QLineEdit* box) {
  return box ? dynamic_cast<GuardValidator*>(const_cast<QValidator*>(box->validator())) : nullptr;
}

}  // namespace

QString clean_text(const QString& text, const TextRule& rule, int* caret, Refusal* refused) {
  // Without a caret the whole text counts as standing before it, so an overlong text loses
  // characters from its end.
  const int caret_in = caret ? *caret : int(text.size());
  std::vector<Piece> pieces;
  pieces.reserve(size_t(text.size()));
  Refusal r;
  const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
  const int n = int(text.size());
  for (int i = 0; i < n;) {
    char32_t cp = s[i];
    int step = 1;
    if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
      cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
      step = 2;
    }
    // Marked per character while positions still refer to the input. Later removals then need no
    // caret arithmetic.
    const bool before = i < caret_in;
    i += step;
    if (cp == u'\r' && i < n && s[i] == u'\n') continue;  // CR LF is one break
    // Has to come before control(), which also matches CR and LF and would turn the breaks of a
    // memo box into blanks.
    if (line_break(cp)) {
      pieces.push_back({rule.multi_line ? char32_t(u'\n') : char32_t(u' '), before});
      continue;
    }
    if (control(cp)) {
      pieces.push_back({u' ', before});
      continue;
    }
    // A refused character never becomes a piece, so it takes no bytes from the width. The whole
    // character is compared, surrogate pair included, to list it once.
    if (!cp949::holds(cp)) {
      const QString one = QString::fromUcs4(&cp, 1);
      if (!r.characters.contains(one)) r.characters += one;
      continue;
    }
    pieces.push_back({cp, before});
  }
  // Done before the width is measured, so that dropped blanks do not push out characters that
  // would fit. 0x3000 is the full-width blank.
  if (rule.no_leading_blanks) {
    size_t lead = 0;
    while (lead < pieces.size() && (pieces[lead].cp == u' ' || pieces[lead].cp == 0x3000)) ++lead;
    pieces.erase(pieces.begin(), pieces.begin() + std::ptrdiff_t(lead));
  }
  if (rule.width > 0) {
    int bytes = 0;
    for (const Piece& p : pieces) bytes += bytes_of(p.cp);
    // With width 4, "가나다" takes 6 bytes. If the caret stands after 나, that is the piece dropped,
    // leaving "가다" at 4 bytes and the caret at 1. With no piece left before the caret the last one
    // goes.
    while (bytes > rule.width && !pieces.empty()) {
      // What arrived last stands just before the caret.
      size_t drop = pieces.size() - 1;
      for (size_t k = pieces.size(); k-- > 0;)
        if (pieces[k].before_caret) {
          drop = k;
          break;
        }
      bytes -= bytes_of(pieces[drop].cp);
      pieces.erase(pieces.begin() + std::ptrdiff_t(drop));
      r.too_long = true;
    }
  }
  if (refused) *refused = r;
  return text_of(pieces, caret);
}

QString refusal_text(const Refusal& r, int width) {
  QStringList lines;
  if (!r.characters.isEmpty())
    lines << QStringLiteral("'%1' 글자는 저장할 수 없어 입력되지 않습니다.").arg(r.characters);
  // too_long is set only for a width above 0. A width of 10 is announced as 10 bytes or 5 Hangul
  // syllables.
  if (r.too_long)
    lines << QStringLiteral("이 칸은 %1바이트(한글 %2자)까지 입력됩니다.").arg(width).arg(width / 2);
  return lines.join(u'\n');
}

TextRule field_rule(const xbase::Table& table, std::string_view field, bool no_leading_blanks) {
  TextRule rule;
  rule.no_leading_blanks = no_leading_blanks;
  // An unknown field, or one that is not type C, keeps width 0 and so has no limit.
  const int i = table.field_index(std::string(field));
  if (i >= 0) {
    const xbase::Field& f = table.fields()[size_t(i)];
    if (f.type == 'C') rule.width = f.width;
  }
  return rule;
}

void guard_box(QLineEdit* box, const TextRule& rule) {
  // The width is counted in bytes by the validator. A tighter character limit here would cut a
  // paste before the guard could see it and tell the user.
  box->setMaxLength(32767);
  box->setValidator(new GuardValidator(rule, box));
  // A correction by the guard starts the box's text afresh, which would
  // make it look unedited: an edit is an edit.
  QObject::connect(box, &QLineEdit::textEdited, box, [box] { box->setModified(true); });
  box->setText(box->text());  // what the box held already keeps to the rule
}

void guard_box(QPlainTextEdit* box, const TextRule& rule) { new PlainGuard(rule, box); }

void set_guard_width(QLineEdit* box, int width) {
  GuardValidator* v = validator_of(box);
  if (!v) return;
  v->rule().width = width;
  const QString before = box->text();
  // Cleaned without a caret, so the excess comes off the end. Because setText() then receives text
  // that already fits, the validator has nothing to refuse and no hint appears for something the
  // user did not type.
  const QString after = clean_text(before, v->rule());
  if (after != before) box->setText(after);
}

int guard_width(const QLineEdit* box) {
  const GuardValidator* v = validator_of(box);
  return v ? const_cast<GuardValidator*>(v)->rule().width : 0;
}

void guard_cell_editor(QWidget* editor, const QModelIndex& index) {
  const QVariant v = index.data(CursorModel::TextRuleRole);
  // An index whose model gives no rule yields an empty QVariant and leaves the editor unguarded.
  if (!v.canConvert<TextRule>()) return;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) guard_box(line, v.value<TextRule>());
}

QWidget* GuardedDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // The guard goes on before the view fills the editor, so the cell's present value passes through
  // it as well.
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (!fixed_)
    guard_cell_editor(editor, index);
  else if (auto* line = qobject_cast<QLineEdit*>(editor))
    guard_box(line, rule_);
  return editor;
}

InputNotices& InputNotices::instance() {
  static InputNotices notices;
  return notices;
}

void InputNotices::tell(QWidget* box, const QString& text) {
  if (text.isEmpty()) return;
  // A hidden box gets no tool tip, but the signal below still goes out, also for a null box.
  if (box && box->isVisible())
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), text, box, QRect(), 3000);
  emit refused(box, text);
}

}  // namespace velmo

/*
 * Turns the text of a .layout file into a Layout. load_layout checks the name, reads and decodes
 * the file and hands the text to parse_layout, which goes line by line: tokenize splits the line,
 * its first token becomes the keyword of a Statement, and read_statement moves the attributes into
 * the Layout. The helpers throw Failure for a bad value; parse_layout catches it and returns a
 * LayoutError with the line number. The first error ends the reading.
 */
#include "layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <map>

namespace velmo::printprogram {

QString LayoutError::to_string() const {
  if (line <= 0) return message;
  return QStringLiteral("%1번째 줄: %2").arg(line).arg(message);
}

namespace {

struct Token {
  QString key;    // empty for a bare word
  QString value;  // the word itself for a bare word
};

// Splits a statement into tokens: bare words and key=value pairs, values
// optionally in double quotes with \" and \\ escapes. A token that begins
// with "#" starts a comment.
std::optional<QString> tokenize(const QString& line, std::vector<Token>& out) {
  // Returns the error text, or nullopt when the line was split; a blank or comment line succeeds
  // with no tokens.
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n) {
    while (i < n && line[i].isSpace()) ++i;
    // Only a # at the start of a token opens a comment, so shade=#eeeeee keeps its colour.
    if (i >= n || line[i] == QLatin1Char('#')) break;
    Token t;
    QString word;
    bool in_value = false;
    while (i < n && !line[i].isSpace()) {
      const QChar c = line[i];
      // Only the first = splits a token. In if=a!=b the key is "if" and the value "a!=b", which
      // condition_of splits further.
      if (!in_value && c == QLatin1Char('=')) {
        t.key = word;
        word.clear();
        in_value = true;
        ++i;
        // A quote counts only directly after the =; anywhere else it is an ordinary character of
        // the word.
        if (i < n && line[i] == QLatin1Char('"')) {
          ++i;
          bool closed = false;
          while (i < n) {
            const QChar q = line[i];
            // The character after a backslash is taken as it is, whatever it is. A pattern in
            // quotes therefore doubles its backslashes: "^\\d+$" is read as ^\d+$. Outside quotes
            // a backslash stays in the value unchanged.
            if (q == QLatin1Char('\\') && i + 1 < n) {
              word += line[i + 1];
              i += 2;
              continue;
            }
            if (q == QLatin1Char('"')) {
              closed = true;
              ++i;
              break;
            }
            word += q;
            ++i;
          }
          if (!closed) return QStringLiteral("따옴표가 닫히지 않았습니다");
          if (i < n && !line[i].isSpace()) return QStringLiteral("따옴표 뒤에 빈칸이 필요합니다");
          // Leaves the character loop with i on a blank or at the end, ready for the next token.
          break;
        }
        continue;
      }
      word += c;
      ++i;
    }
    if (in_value && t.key.isEmpty()) return QStringLiteral("'=' 앞에 이름이 없습니다");
    t.value = word;
    if (!in_value) t.key.clear();
    out.push_back(t);
  }
  return std::nullopt;
}

// One statement: its keyword and its attributes. Every attribute and flag
// must be taken by the reader; what is left over is an error, so a misspelt
// name is never silently ignored.
class Statement {
 public:
  Statement(QString keyword, const std::vector<Token>& tokens) : keyword_(std::move(keyword)) {
    for (const auto& t : tokens) tokens_.push_back({t, false});
  }

  const QString& keyword() const { return keyword_; }
  // Takes the first unused pair with this key and marks it used. In size=9 size=10 the second pair
  // stays unused, so leftover() reports the duplicate.
  std::optional<QString> value(const QString& key) {
    for (auto& [t, used] : tokens_)
      if (!used && !t.key.isEmpty() && t.key == key) {
        used = true;
        return t.value;
      }
    return std::nullopt;
  }
  // Matches bare words only: bold=1 does not set the flag and is reported as left over.
  bool flag(const QString& word) {
    for (auto& [t, used] : tokens_)
      if (!used && t.key.isEmpty() && t.value == word) {
        used = true;
        return true;
      }
    return false;
  }
  std::optional<QString> leftover() const {
    for (const auto& [t, used] : tokens_)
      if (!used) return t.key.isEmpty() ? t.value : t.key;
    return std::nullopt;
  }

 private:
  QString keyword_;
  std::vector<std::pair<Token, bool>> tokens_;
};

// Thrown by the value readers below and caught in parse_layout, which adds the line number.
struct Failure {
  QString message;
};

double number_of(const QString& text, const QString& what, double low, double high) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || v < low || v > high)
    throw Failure{QStringLiteral("%1 값 '%2'이(가) 올바르지 않습니다 (%3~%4)").arg(what, text).arg(low).arg(high)};
  return v;
}

Align align_of(const QString& text) {
  if (text == QLatin1String("left")) return Align::left;
  if (text == QLatin1String("center")) return Align::center;
  if (text == QLatin1String("right")) return Align::right;
  throw Failure{QStringLiteral("정렬 '%1'을(를) 알 수 없습니다 (left, center, right)").arg(text)};
}

QColor color_of(const QString& text) {
  const QColor c = QColor::fromString(text);
  if (!c.isValid()) throw Failure{QStringLiteral("색 '%1'을(를) 알 수 없습니다 (#rrggbb)").arg(text)};
  return c;
}

// Reads terms joined by &, as in a=1&b!=2, which gives two terms, the second with equal set to
// false. Blanks around the signs are kept as part of the sides, and a & cannot occur inside a
// side.
Condition condition_of(const QString& text) {
  Condition c;
  for (const QString& part : text.split(QLatin1Char('&'))) {
    Condition::Term term;
    // != is looked for first because it contains =; the other way round a!=b would split into "a!"
    // and "b".
    qsizetype at = part.indexOf(QLatin1String("!="));
    if (at >= 0) {
      term.equal = false;
      term.left = part.left(at);
      term.right = part.mid(at + 2);
    } else {
      at = part.indexOf(QLatin1Char('='));
      if (at < 0) throw Failure{QStringLiteral("조건 '%1'에 '=' 또는 '!='가 없습니다").arg(part)};
      term.left = part.left(at);
      term.right = part.mid(at + 1);
    }
    c.terms.push_back(term);
  }
  return c;
}

// Reads a list such as 0,2 of ids from 0 to 9. An empty list or a trailing comma throws, because
// split leaves an empty part there, so the result holds at least one id.
std::vector<int> ids_of(const QString& text) {
  std::vector<int> ids;
  for (const QString& part : text.split(QLatin1Char(','))) ids.push_back(int(number_of(part, QStringLiteral("ids"), 0, 9)));
  return ids;
}

// Names are compared with their case: A4 is found, a4 is not.
const std::map<QString, QPageSize::PageSizeId>& page_sizes() {
  static const std::map<QString, QPageSize::PageSizeId> sizes{
      {QStringLiteral("A4"), QPageSize::A4}, {QStringLiteral("A5"), QPageSize::A5},
      {QStringLiteral("A3"), QPageSize::A3}, {QStringLiteral("B5"), QPageSize::B5},
      {QStringLiteral("Letter"), QPageSize::Letter}, {QStringLiteral("Legal"), QPageSize::Legal},
  };
  return sizes;
}

TextLine text_line_of(Statement& s) {
  TextLine l;
  const auto text = s.value(QStringLiteral("text"));
  // Only a missing text is an error; text="" is accepted as an empty line.
  if (!text) throw Failure{QStringLiteral("%1에 text가 없습니다").arg(s.keyword())};
  l.text = *text;
  if (auto v = s.value(QStringLiteral("size"))) l.size = number_of(*v, QStringLiteral("size"), 4, 72);
  if (auto v = s.value(QStringLiteral("align"))) l.align = align_of(*v);
  if (auto v = s.value(QStringLiteral("after"))) l.after = number_of(*v, QStringLiteral("after"), 0, 100);
  if (auto v = s.value(QStringLiteral("if"))) l.when = condition_of(*v);
  l.bold = s.flag(QStringLiteral("bold"));
  l.every_page = s.flag(QStringLiteral("every-page"));
  l.keep_empty = s.flag(QStringLiteral("keep-empty"));
  l.same_line = s.flag(QStringLiteral("same-line"));
  return l;
}

// Moves one statement into the layout. Headings, footers, columns and rows are appended in file
// order. The other statements set single values, so a later one overrides what it names, and
// attributes left out keep their present value. A new keyword needs its own branch here and must
// take each of its attributes, or the check at the end rejects them.
void read_statement(Layout& layout, Statement& s) {
  const QString& k = s.keyword();
  if (k == QLatin1String("layout")) {
    if (auto v = s.value(QStringLiteral("title"))) layout.title = *v;
  } else if (k == QLatin1String("page")) {
    if (auto v = s.value(QStringLiteral("size"))) {
      const auto it = page_sizes().find(*v);
      if (it == page_sizes().end()) throw Failure{QStringLiteral("용지 '%1'을(를) 알 수 없습니다 (A4, A5, A3, B5, Letter, Legal)").arg(*v)};
      layout.page_size = it->second;
    }
    if (auto v = s.value(QStringLiteral("orientation"))) {
      if (*v == QLatin1String("portrait")) layout.orientation = QPageLayout::Portrait;
      else if (*v == QLatin1String("landscape")) layout.orientation = QPageLayout::Landscape;
      else throw Failure{QStringLiteral("방향 '%1'을(를) 알 수 없습니다 (portrait, landscape)").arg(*v)};
    }
    if (auto v = s.value(QStringLiteral("margins"))) {
      const QStringList parts = v->split(QLatin1Char(','));
      if (parts.size() != 4) throw Failure{QStringLiteral("margins는 위,오른쪽,아래,왼쪽 네 값(mm)입니다")};
      const double top = number_of(parts[0], QStringLiteral("margins"), 0, 80);
      const double right = number_of(parts[1], QStringLiteral("margins"), 0, 80);
      const double bottom = number_of(parts[2], QStringLiteral("margins"), 0, 80);
      const double left = number_of(parts[3], QStringLiteral("margins"), 0, 80);
      // The file gives top, right, bottom, left, while QMarginsF takes left first:
      // margins=10,15,20,25 becomes QMarginsF(25, 10, 15, 20).
      layout.margins = QMarginsF(left, top, right, bottom);
    }
  } else if (k == QLatin1String("font")) {
    if (auto v = s.value(QStringLiteral("family"))) layout.font_family = *v;
    if (auto v = s.value(QStringLiteral("size"))) layout.font_size = number_of(*v, QStringLiteral("size"), 4, 72);
  } else if (k == QLatin1String("table")) {
    if (auto v = s.value(QStringLiteral("row-height"))) layout.row_height = number_of(*v, QStringLiteral("row-height"), 2, 50);
    if (auto v = s.value(QStringLiteral("header-shade"))) layout.header_shade = color_of(*v);
    if (auto v = s.value(QStringLiteral("lines"))) {
      if (*v == QLatin1String("rows")) layout.row_lines = true;
      else if (*v == QLatin1String("none")) layout.row_lines = false;
      else throw Failure{QStringLiteral("lines '%1'을(를) 알 수 없습니다 (rows, none)").arg(*v)};
    }
  } else if (k == QLatin1String("heading")) {
    layout.heading.push_back(text_line_of(s));
  } else if (k == QLatin1String("footer")) {
    layout.footer.push_back(text_line_of(s));
  } else if (k == QLatin1String("empty")) {
    const auto text = s.value(QStringLiteral("text"));
    if (!text) throw Failure{QStringLiteral("empty에 text가 없습니다")};
    layout.empty_text = *text;
  } else if (k == QLatin1String("column")) {
    Column c;
    const auto field = s.value(QStringLiteral("field"));
    if (!field || field->isEmpty()) throw Failure{QStringLiteral("column에 field가 없습니다")};
    // Lower case, like the field names read_job_rows stores.
    c.field = field->toLower();
    if (auto v = s.value(QStringLiteral("title"))) c.title = *v;
    if (auto v = s.value(QStringLiteral("width"))) c.width = number_of(*v, QStringLiteral("width"), 0.1, 1000);
    if (auto v = s.value(QStringLiteral("align"))) c.align = align_of(*v);
    if (auto v = s.value(QStringLiteral("picture"))) c.picture = *v;
    if (auto v = s.value(QStringLiteral("suffix"))) c.suffix = *v;
    if (auto v = s.value(QStringLiteral("ids"))) c.ids = ids_of(*v);
    if (auto v = s.value(QStringLiteral("if"))) c.when = condition_of(*v);
    layout.columns.push_back(c);
  } else if (k == QLatin1String("row")) {
    RowStyle r;
    if (auto v = s.value(QStringLiteral("id"))) r.id = int(number_of(*v, QStringLiteral("id"), 0, 9));
    if (auto v = s.value(QStringLiteral("field"))) r.field = v->toLower();
    if (auto v = s.value(QStringLiteral("match"))) {
      // The pattern is compiled while the layout is read, so a bad one is reported with its line
      // and not during rendering.
      QRegularExpression re(*v);
      if (!re.isValid()) throw Failure{QStringLiteral("match '%1'이(가) 올바른 패턴이 아닙니다: %2").arg(*v, re.errorString())};
      // field and match are accepted only together. Their order on the line does not matter,
      // because value() searches by key.
      if (r.field.isEmpty()) throw Failure{QStringLiteral("match에는 field가 필요합니다")};
      r.match = re;
    } else if (!r.field.isEmpty()) {
      throw Failure{QStringLiteral("field는 match와 함께 씁니다")};
    }
    if (auto v = s.value(QStringLiteral("if"))) r.when = condition_of(*v);
    if (auto v = s.value(QStringLiteral("shade"))) r.shade = color_of(*v);
    if (auto v = s.value(QStringLiteral("rule"))) {
      if (*v == QLatin1String("single")) r.rule = Rule::single;
      else if (*v == QLatin1String("double")) r.rule = Rule::double_;
      else throw Failure{QStringLiteral("rule '%1'을(를) 알 수 없습니다 (single, double)").arg(*v)};
    }
    if (auto v = s.value(QStringLiteral("indent"))) r.indent = number_of(*v, QStringLiteral("indent"), 0, 100);
    r.hide = s.flag(QStringLiteral("hide"));
    r.bold = s.flag(QStringLiteral("bold"));
    r.line_above = s.flag(QStringLiteral("line-above"));
    if (auto v = s.value(QStringLiteral("text"))) {
      // Has to come after match has been read, since r.match tells whether the row has a pattern.
      if (!r.match) throw Failure{QStringLiteral("row의 text는 field, match와 함께 씁니다")};
      r.text = *v;
    }
    layout.rows.push_back(r);
  } else if (k == QLatin1String("total")) {
    TotalRow t;
    if (auto v = s.value(QStringLiteral("text"))) t.text = *v;
    if (auto v = s.value(QStringLiteral("field"))) t.field = v->toLower();
    if (auto v = s.value(QStringLiteral("of"))) t.of = ids_of(*v);
    // Empty parts are dropped, so "a,,b" gives two names and a lone comma gives none, which the
    // check below rejects.
    if (auto v = s.value(QStringLiteral("sum"))) t.sum = v->toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (auto v = s.value(QStringLiteral("id"))) t.id = int(number_of(*v, QStringLiteral("id"), 0, 9));
    if (auto v = s.value(QStringLiteral("if"))) t.when = condition_of(*v);
    if (t.of.empty() || t.sum.isEmpty()) throw Failure{QStringLiteral("total에는 of와 sum이 필요합니다")};
    // A layout has one total row; a later total statement replaces the earlier one whole.
    layout.total = t;
  } else {
    throw Failure{QStringLiteral("알 수 없는 항목 '%1'").arg(k)};
  }
  // Runs after the branch has taken what it knows. For column field=a widht=5 the error names
  // widht. The column is already in the layout by then, but parse_layout returns the error in
  // place of the layout.
  if (auto rest = s.leftover())
    throw Failure{QStringLiteral("%1에 쓸 수 없는 값 '%2'").arg(k, *rest)};
}

}  // namespace

std::variant<Layout, LayoutError> parse_layout(const QString& text, const QString& name) {
  Layout layout;
  layout.name = name;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Lines are split at LF alone, so the CR of a CR LF file is removed here.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    std::vector<Token> tokens;
    if (auto bad = tokenize(line, tokens)) return LayoutError{i + 1, *bad};
    if (tokens.empty()) continue;
    // The first token must be a bare word: size=9 page is refused although both tokens are well
    // formed.
    if (!tokens.front().key.isEmpty()) return LayoutError{i + 1, QStringLiteral("줄이 항목 이름으로 시작하지 않습니다")};
    const QString keyword = tokens.front().value;
    tokens.erase(tokens.begin());
    Statement s(keyword, tokens);
    try {
      read_statement(layout, s);
    } catch (const Failure& f) {
      return LayoutError{i + 1, f.message};
    }
  }
  if (layout.columns.empty()) return LayoutError{0, QStringLiteral("열(column)이 하나도 없습니다")};
  return layout;
}

// Accepts 1 to 64 ASCII letters, digits and underscores. Without dots, colons or slashes, the name
// cannot lead layout_path out of the reports folder.
bool valid_layout_name(const QString& name) {
  if (name.isEmpty() || name.size() > 64) return false;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
  return true;
}

// Does not check the name; layout_present and load_layout call valid_layout_name before they build
// a path.
QString layout_path(const QString& reports_folder, const QString& name) {
  return QDir(reports_folder).filePath(name + QStringLiteral(".layout"));
}

// False for an unusable name as well as for a missing file; a folder of that name does not count.
bool layout_present(const QString& reports_folder, const QString& name) {
  return valid_layout_name(name) && QFileInfo(layout_path(reports_folder, name)).isFile();
}

std::variant<Layout, LayoutError> load_layout(const QString& reports_folder, const QString& name) {
  if (!valid_layout_name(name))
    return LayoutError{0, QStringLiteral("보고서 양식 이름 '%1'은(는) 쓸 수 없습니다.").arg(name)};
  const QString path = layout_path(reports_folder, name);
  QFile file(path);
  if (!file.exists())
    return LayoutError{0, QStringLiteral("보고서 양식 '%1'이(가) 없습니다.\n(%2)").arg(name, QDir::toNativeSeparators(path))};
  if (!file.open(QIODevice::ReadOnly))
    return LayoutError{0, QStringLiteral("보고서 양식 '%1'을(를) 열 수 없습니다: %2").arg(name, file.errorString())};
  const QByteArray bytes = file.readAll();
  // The file is decoded in one piece, so a character cut off at its end counts as an error and is
  // not held back for more input.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // decode() returns an object that converts only when it is assigned to a QString. With auto
  // here, hasError() would be asked before anything had been decoded.
  const QString text = utf8.decode(bytes);
  if (utf8.hasError())
    return LayoutError{0, QStringLiteral("보고서 양식 '%1'이(가) UTF-8 글자가 아닙니다.").arg(name)};
  auto parsed = parse_layout(text, name);
  if (auto* err = std::get_if<LayoutError>(&parsed)) {
    // to_string() must run before line is cleared, as it puts the line number into the message.
    // Setting line to 0 afterwards keeps a later to_string() from adding the number again.
    err->message = QStringLiteral("보고서 양식 '%1'이(가) 잘못되었습니다: %2").arg(name, err->to_string());
    err->line = 0;
  }
  return parsed;
}

}  // namespace velmo::printprogram

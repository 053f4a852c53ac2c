// Key and FOR expressions: lexer, parser with type and width checking, and
// the evaluator over a row's bytes.
#include "expr.h"

#include "dbf.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xbase {

namespace {

// ---- dates ----------------------------------------------------------------

// "YYYYMMDD" (or blanks) to a Julian day; 0 for empty or invalid.
long parse_date(std::string_view s) { return long(dbf::julian_day(s)); }

// A Julian day as YYYYMMDD; blanks of the same width for none.
std::string date_text(long jd) {
  std::string d = dbf::date_of_julian(jd);
  // The width must stay 8, since call() gives DTOS() a fixed width of 8 and a shorter result would
  // shift whatever is joined after it.
  return d.empty() ? std::string(8, ' ') : d;
}

// Numbers as the .dbf holds them: ASCII, blank-padded; blank and garbage
// read as 0.
double parse_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t j = s.size();
  while (j > i && s[j - 1] == ' ') --j;
  if (i == j) return 0;
  // strtod() needs a terminated string and a string_view has none, so the trimmed text is copied
  // here; anything past 63 characters is dropped.
  char buf[64];
  size_t n = std::min(j - i, sizeof buf - 1);
  std::memcpy(buf, s.data() + i, n);
  buf[n] = 0;
  char* end = nullptr;
  // Parsing stops at the first character that does not fit, so "12AB" reads as 12, and text with
  // no leading number gives 0.
  double v = std::strtod(buf, &end);
  // strtod() also accepts words such as "inf" and "nan" and overflows on huge exponents; these
  // become 0 so that arithmetic starts from finite values.
  if (!std::isfinite(v)) return 0;
  return v;
}

// Range of first bytes of a double-byte character; fold() uses it to decide whether the next byte
// belongs to the same character.
bool lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Changes case for ASCII letters alone, independent of the locale, and keeps the length, so the
// width worked out by the parser still holds.
std::string fold(std::string s, bool upper) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The second byte may have the same value as an ASCII letter, for instance 0x61, and folding
    // it would turn the character into another one. A lead byte that ends the text has no partner
    // and falls through unchanged.
    if (lead_byte(c) && i + 1 < s.size()) {
      ++i;  // the second byte of a double-byte character is never a letter
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') s[i] = char(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') s[i] = char(c - 'A' + 'a');
  }
  return s;
}

// Rounds half away from zero at `dec` decimals, as xBase STR() does.
double round_dec(double v, int dec) {
  // Works on the absolute value so that both signs round alike. For 2.675 at 2 decimals, x is
  // about 267.5, the floor gives 268 and the result is 2.68; -2.5 at 0 decimals gives -3.
  double p = std::pow(10.0, dec);
  double x = std::fabs(v) * p;
  // A little slack so that 2.675 (stored as 2.67499999...) rounds up.
  double r = std::floor(x + 0.5 + 1e-9 * std::max(1.0, x)) / p;
  return v < 0 ? -r : r;
}

// Right-aligns the number in `len` characters. 123.456 with length 6 and 2 decimals gives
// "123.46"; with length 5 it does not fit and gives five asterisks, so the result has the promised
// width either way.
std::string str_number(double v, int len, int dec) {
  if (len < 1) len = 1;
  if (dec < 0) dec = 0;
  double r = round_dec(v, dec);
  // Negative zero compares equal to 0, so this assignment drops its sign before printing.
  if (r == 0) r = 0;  // no "-0"
  char buf[512];
  // A very long number is cut at 511 characters, which is still more than the longest written
  // length of 255, so the check below turns it into asterisks.
  std::snprintf(buf, sizeof buf, "%*.*f", len, dec, r);
  std::string s = buf;
  if (int(s.size()) > len) return std::string(size_t(len), '*');
  return s;
}

// ---- tokens ---------------------------------------------------------------

enum class Tok { end, ident, number, string, lparen, rparen, comma, op, logic_true, logic_false, and_, or_, not_ };

struct Token {
  // A fresh Token means end of input; next() relies on this default when nothing is left to read.
  Tok kind = Tok::end;
  std::string text;  // identifier (upper case), operator, string contents
  double number = 0;
  // Digits written after the point; they become the literal's decimals and later decide how
  // value_text() prints a result.
  int decimals = 0;
  int width = 0;
};

}  // namespace

// ---- tree ---------------------------------------------------------------

enum class Op {
  // The parser picks the operation after checking operand types, so eval() can switch on it
  // without testing types again.
  field, str_lit, num_lit, log_lit,
  concat, concat_trim, add, sub, mul, div, mod, neg,
  date_add, date_sub, date_diff,
  eq, exact_eq, ne, lt, le, gt, ge, contains,
  and_, or_, not_,
  upper, lower, str, dtos, left, right, substr, alltrim, ltrim, rtrim, padr, padl, val, iif, space,
};

// One step of the compiled expression. Nodes are filled in by the parser and then held as const,
// so subtrees can be shared and evaluated for many rows without being changed.
struct Expression::Node {
  Op op = Op::str_lit;
  char type = 'C';  // result type
  // For text this is an upper bound worked out without a row. At the root it becomes the key
  // length, so a value too small here would cut keys short.
  int width = 0;    // C: longest result; N: display width for STR()
  int decimals = 0;
  // Field
  int offset = 0, field_width = 0;
  char field_type = 'C';
  // Literals and constant arguments
  std::string text;
  double number = 0;
  bool logic = false;
  // Meaning depends on the operation: length and decimals for STR(), 1-based start and length for
  // SUBSTR(), and n1 alone as the length for LEFT(), RIGHT(), PADR(), PADL() and SPACE().
  int n1 = 0, n2 = 0;
  char fill = ' ';
  std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodeP = std::shared_ptr<const Expression::Node>;
using MNode = Expression::Node;

// Result of one evaluation. Just the member that matches `type` carries the value; the others keep
// their defaults.
struct Value {
  char type = 'C';
  std::string s;
  double n = 0;  // N; D as Julian day (0 = empty)
  bool b = false;
};

// Text comparison with SET EXACT OFF: only as far as the right-hand text
// reaches; a longer right-hand text is greater when the shared part is equal.
int compare_text(std::string_view l, std::string_view r) {
  // The result depends on which side is which: "SMITH" against "SM" gives 0, but "SM" against
  // "SMITH" gives -1. An empty right-hand text equals anything, so this is no general sort order.
  size_t n = std::min(l.size(), r.size());
  // memcmp() compares unsigned bytes, so characters above 127 sort after ASCII. The test for n
  // avoids passing it a null pointer from an empty view.
  int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
  if (c) return c < 0 ? -1 : 1;
  return r.size() > l.size() ? -1 : 0;
}

// Declared early because the two helpers below call eval() and eval() calls them back.
void eval(const MNode& e, const uint8_t* rec, Value* out);

// Serves dates too, which come back as a Julian day with 0 for empty. A text or logical node would
// give 0, so callers rely on the parser's type checks.
double eval_num(const NodeP& e, const uint8_t* rec) {
  Value v;
  eval(*e, rec, &v);
  return v.n;
}

std::string eval_str(const NodeP& e, const uint8_t* rec) {
  Value v;
  eval(*e, rec, &v);
  return std::move(v.s);
}

// Strips blanks only; tabs and zero bytes stay.
std::string trim_right(std::string s) {
  size_t n = s.size();
  while (n && s[n - 1] == ' ') --n;
  s.resize(n);
  return s;
}

std::string trim_left(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Walks the tree recursively and writes the result to `out`, which callers pass in freshly made or
// already of the same type. It has no error path: odd data yields 0, false or empty text. `rec`
// must cover the offset and width of the fields used, as the row's length is not known here.
void eval(const MNode& e, const uint8_t* rec, Value* out) {
  out->type = e.type;
  switch (e.op) {
    case Op::field: {
      const char* p = reinterpret_cast<const char*>(rec + e.offset);
      // A view straight into the row, without a copy; the C case copies it into the Value, so
      // results do not depend on the row buffer staying alive.
      std::string_view raw(p, size_t(e.field_width));
      switch (e.field_type) {
        case 'C': out->s.assign(raw); break;
        case 'N': case 'F': out->n = parse_number(raw); break;
        case 'D': out->n = double(parse_date(raw)); break;
        // Anything else, including a blank or "?", counts as false. Reading raw[0] needs a width
        // of at least 1, which Parser::field() demands.
        case 'L': out->b = raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'; break;
        case 'I': {
          int32_t v;
          // The field may start at any address, so the bytes are copied rather than read through
          // an int32_t pointer. They are taken in the machine's own byte order.
          std::memcpy(&v, p, 4);
          out->n = v;
          break;
        }
        case 'B': {
          double v;
          std::memcpy(&v, p, 8);
          out->n = std::isfinite(v) ? v : 0;
          break;
        }
        case 'Y': {
          int64_t v;
          std::memcpy(&v, p, 8);
          // The stored integer counts ten-thousandths, so 12345 reads as 1.2345; this matches the
          // 4 decimals that Parser::field() sets.
          out->n = double(v) / 10000.0;
          break;
        }
      }
      return;
    }
    case Op::str_lit: out->s = e.text; return;
    case Op::num_lit: out->n = e.number; return;
    case Op::log_lit: out->b = e.logic; return;
    case Op::concat: {
      Value a, b;
      eval(*e.args[0], rec, &a);
      eval(*e.args[1], rec, &b);
      out->s = std::move(a.s);
      out->s += b.s;
      return;
    }
    case Op::concat_trim: {
      std::string a = eval_str(e.args[0], rec), b = eval_str(e.args[1], rec);
      std::string t = trim_right(a);
      // The trailing blanks of the left text move to the end: "AB  " minus "CD" gives "ABCD  ".
      // The total length stays the sum of both, which is the width additive() declares.
      out->s = t + b + std::string(a.size() - t.size(), ' ');
      return;
    }
    case Op::add: out->n = eval_num(e.args[0], rec) + eval_num(e.args[1], rec); return;
    case Op::sub: out->n = eval_num(e.args[0], rec) - eval_num(e.args[1], rec); return;
    case Op::mul: out->n = eval_num(e.args[0], rec) * eval_num(e.args[1], rec); return;
    case Op::div: {
      double d = eval_num(e.args[1], rec);
      // Dividing by zero gives 0 instead of infinity, so one such row still gets an ordinary
      // numeric key.
      out->n = d == 0 ? 0 : eval_num(e.args[0], rec) / d;
      return;
    }
    case Op::mod: {
      double d = eval_num(e.args[1], rec);
      // fmod() takes the sign of the left operand, so -7 % 3 is -1, not 2.
      out->n = d == 0 ? 0 : std::fmod(eval_num(e.args[0], rec), d);
      return;
    }
    case Op::neg: out->n = -eval_num(e.args[0], rec); return;
    case Op::date_add: {
      // Either side may be the date; an empty date stays empty.
      bool first_is_date = e.args[0]->type == 'D';
      // The node keeps its arguments in written order, so the date is looked up by type; adding 5
      // to a date and a date to 5 give the same result.
      double d = eval_num(e.args[first_is_date ? 0 : 1], rec);
      double n = eval_num(e.args[first_is_date ? 1 : 0], rec);
      // Day 0 stands for no date, so adding to it would invent one. The floor keeps a whole day
      // when a fraction such as 1.5 is added.
      out->n = d == 0 ? 0 : std::floor(d + n);
      return;
    }
    case Op::date_sub: {
      double d = eval_num(e.args[0], rec);
      out->n = d == 0 ? 0 : std::floor(d - eval_num(e.args[1], rec));
      return;
    }
    case Op::date_diff: out->n = eval_num(e.args[0], rec) - eval_num(e.args[1], rec); return;
    case Op::eq: case Op::exact_eq: case Op::ne: case Op::lt: case Op::le: case Op::gt: case Op::ge: {
      Value a, b;
      eval(*e.args[0], rec, &a);
      eval(*e.args[1], rec, &b);
      int c = 0;
      // comparison() accepts only operands of equal type, so the left one speaks for both.
      char t = e.args[0]->type;
      if (t == 'C') {
        // An exact comparison includes length and trailing blanks, so "AB " == "AB" is false. The
        // 1 merely means unequal and gives no order.
        c = e.op == Op::exact_eq ? (a.s == b.s ? 0 : 1) : compare_text(a.s, b.s);
      } else if (t == 'L') {
        c = int(a.b) - int(b.b);
      } else {
        // Numbers and dates share this branch, as dates are Julian days; an empty date is
        // therefore smaller than a real one.
        c = a.n < b.n ? -1 : (a.n > b.n ? 1 : 0);
      }
      switch (e.op) {
        case Op::eq: case Op::exact_eq: out->b = c == 0; break;
        case Op::ne: out->b = c != 0; break;
        case Op::lt: out->b = c < 0; break;
        case Op::le: out->b = c <= 0; break;
        case Op::gt: out->b = c > 0; break;
        default: out->b = c >= 0; break;
      }
      return;
    }
    case Op::contains: {
      std::string a = eval_str(e.args[0], rec), b = eval_str(e.args[1], rec);
      // The left text is looked for inside the right one, byte for byte. An empty left text is
      // found everywhere and gives true.
      out->b = b.find(a) != std::string::npos;
      return;
    }
    case Op::and_: {
      Value a;
      eval(*e.args[0], rec, &a);
      // The right side is skipped once the left decides. Evaluation has no side effects, so this
      // saves work without changing the result.
      if (!a.b) {
        out->b = false;
        return;
      }
      eval(*e.args[1], rec, &a);
      out->b = a.b;
      return;
    }
    case Op::or_: {
      Value a;
      eval(*e.args[0], rec, &a);
      if (a.b) {
        out->b = true;
        return;
      }
      eval(*e.args[1], rec, &a);
      out->b = a.b;
      return;
    }
    case Op::not_: {
      Value a;
      eval(*e.args[0], rec, &a);
      out->b = !a.b;
      return;
    }
    case Op::upper: out->s = fold(eval_str(e.args[0], rec), true); return;
    case Op::lower: out->s = fold(eval_str(e.args[0], rec), false); return;
    case Op::str: out->s = str_number(eval_num(e.args[0], rec), e.n1, e.n2); return;
    case Op::dtos: out->s = date_text(long(eval_num(e.args[0], rec))); return;
    case Op::left: {
      std::string s = eval_str(e.args[0], rec);
      // Lengths count bytes, and shorter text is not padded, so the result may be shorter than n1.
      if (s.size() > size_t(e.n1)) s.resize(size_t(e.n1));
      out->s = std::move(s);
      return;
    }
    case Op::right: {
      std::string s = eval_str(e.args[0], rec);
      out->s = s.size() > size_t(e.n1) ? s.substr(s.size() - size_t(e.n1)) : s;
      return;
    }
    case Op::substr: {
      std::string s = eval_str(e.args[0], rec);
      // The parser demands a start of at least 1, so this cannot wrap. SUBSTR("ABCDE", 2, 3) has
      // start 1 and gives "BCD".
      size_t start = size_t(e.n1 - 1);
      // std::string::substr() throws when the start lies past the end, which trimmed text can
      // cause; such a row gives empty text instead.
      out->s = start < s.size() ? s.substr(start, size_t(e.n2)) : std::string();
      return;
    }
    case Op::alltrim: out->s = trim_left(trim_right(eval_str(e.args[0], rec))); return;
    case Op::ltrim: out->s = trim_left(eval_str(e.args[0], rec)); return;
    case Op::rtrim: out->s = trim_right(eval_str(e.args[0], rec)); return;
    case Op::padr: case Op::padl: {
      std::string s = eval_str(e.args[0], rec);
      size_t n = size_t(e.n1);
      // Text that is too long loses its right end in both functions. PADL("12", 5, "0") gives
      // "00012", but PADL("123456", 5) gives "12345".
      if (s.size() >= n) {
        s.resize(n);
      } else if (e.op == Op::padr) {
        s.append(n - s.size(), e.fill);
      } else {
        s.insert(0, n - s.size(), e.fill);
      }
      out->s = std::move(s);
      return;
    }
    case Op::val: out->n = parse_number(eval_str(e.args[0], rec)); return;
    case Op::iif: {
      Value c;
      eval(*e.args[0], rec, &c);
      // Only the chosen branch is evaluated, writing straight to `out`. Argument 1 is the value
      // for true, argument 2 the one for false.
      eval(*e.args[c.b ? 1 : 2], rec, out);
      out->type = e.type;
      return;
    }
    case Op::space: out->s.assign(size_t(e.n1), ' '); return;
  }
}

// ---- parser ---------------------------------------------------------------

class Parser {
 public:
  // Recursive descent with one token of lookahead. Each rule starts with tok_ on its first token
  // and leaves it on the first token it did not use. The parser keeps a view and a reference, so
  // the text and the field list must outlive it; the finished tree needs neither.
  Parser(std::string_view text, const std::vector<Field>& fields) : src_(text), fields_(fields) {}

  Result<NodeP> parse() {
    Status s = next();
    if (!s.ok()) return s;
    auto e = or_expr();
    if (!e.ok()) return e;
    // Catches leftovers such as a second operand without an operator. A chained comparison like 1
    // < 2 < 3 also ends here, because comparison() takes one operator at most.
    if (tok_.kind != Tok::end) return error("unexpected \"" + tok_.text + "\"");
    return e;
  }

 private:
  Status error(const std::string& what) const {
    return Status(Code::unsupported, "expression \"" + std::string(src_) + "\": " + what);
  }

  // Reads the token at pos_ into tok_. At the end of the text it succeeds with Tok::end, so
  // callers can go on asking.
  Status next() {
    while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t')) ++pos_;
    // Clears the decimals and number of the previous token before anything is filled in.
    tok_ = Token();
    if (pos_ >= src_.size()) return Status::Ok();
    char c = src_[pos_];
    auto upper_word = [&](size_t from, size_t to) {
      std::string w(src_.substr(from, to - from));
      for (char& ch : w)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      return w;
    };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = pos_;
      while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_')) ++pos_;
      tok_.kind = Tok::ident;
      tok_.text = upper_word(b, pos_);
      // Checked here because "->" would otherwise split into a minus and a greater-than sign and
      // give a puzzling message.
      if (src_.substr(pos_, 2) == "->") return error("aliases are not supported");
      return Status::Ok();
    }
    // A letter after the point separates .AND. or .T. from a number such as .5, which the next
    // branch handles.
    if (c == '.' && pos_ + 1 < src_.size() && std::isalpha(static_cast<unsigned char>(src_[pos_ + 1]))) {
      size_t e = src_.find('.', pos_ + 1);
      if (e == std::string_view::npos) return error("unfinished operator");
      std::string w = upper_word(pos_ + 1, e);
      pos_ = e + 1;
      if (w == "AND") tok_.kind = Tok::and_;
      else if (w == "OR") tok_.kind = Tok::or_;
      else if (w == "NOT") tok_.kind = Tok::not_;
      else if (w == "T" || w == "Y") tok_.kind = Tok::logic_true;
      else if (w == "F" || w == "N") tok_.kind = Tok::logic_false;
      else return error("unknown operator ." + w + ".");
      tok_.text = "." + w + ".";
      return Status::Ok();
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      size_t b = pos_;
      // -1 means no point yet. For "12.50" the point sets 0 and the two digits raise it to 2. A
      // second point ends the number, so "1.2.3" splits into 1.2 and .3.
      int dec = -1;
      while (pos_ < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[pos_])) || (src_[pos_] == '.' && dec < 0))) {
        if (src_[pos_] == '.') dec = 0;
        else if (dec >= 0) ++dec;
        ++pos_;
      }
      tok_.kind = Tok::number;
      tok_.text = std::string(src_.substr(b, pos_ - b));
      if (tok_.text == ".") return error("a lone \".\"");
      tok_.number = std::strtod(tok_.text.c_str(), nullptr);
      tok_.decimals = dec < 0 ? 0 : dec;
      return Status::Ok();
    }
    if (c == '"' || c == '\'' || c == '[') {
      // FoxPro also writes text in brackets.
      size_t e = src_.find(c == '[' ? ']' : c, pos_ + 1);
      if (e == std::string_view::npos) return error("unfinished text");
      tok_.kind = Tok::string;
      // There are no escapes: the text ends at the first closing mark, so a quote inside it needs
      // another kind of delimiter outside.
      tok_.text = std::string(src_.substr(pos_ + 1, e - pos_ - 1));
      pos_ = e + 1;
      return Status::Ok();
    }
    // Steps past the character first, so the cases below find a possible second character at pos_.
    ++pos_;
    switch (c) {
      case '(': tok_.kind = Tok::lparen; tok_.text = "("; return Status::Ok();
      case ')': tok_.kind = Tok::rparen; tok_.text = ")"; return Status::Ok();
      case ',': tok_.kind = Tok::comma; tok_.text = ","; return Status::Ok();
      case '+': case '-': case '*': case '/': case '%': case '$': case '#':
        tok_.kind = Tok::op;
        tok_.text = std::string(1, c);
        return Status::Ok();
      case '!':
        if (pos_ < src_.size() && src_[pos_] == '=') {
          ++pos_;
          tok_.kind = Tok::op;
          tok_.text = "!=";
        } else {
          tok_.kind = Tok::not_;
          tok_.text = "!";
        }
        return Status::Ok();
      case '=': case '<': case '>': {
        tok_.kind = Tok::op;
        tok_.text = std::string(1, c);
        if (pos_ < src_.size()) {
          char d = src_[pos_];
          // Takes the two-character operator when there is one, so "<=" is not read as "<"
          // followed by "=".
          if ((c == '=' && d == '=') || (c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=')) {
            tok_.text += d;
            ++pos_;
          }
        }
        return Status::Ok();
      }
      default: return error(std::string("unexpected character '") + c + "'");
    }
  }

  // Compares the whole operator, so "=" does not match a "==" token.
  bool is_op(const char* s) const { return tok_.kind == Tok::op && tok_.text == s; }

  static NodeP make(MNode n) { return std::make_shared<const MNode>(std::move(n)); }

  // Leaves width and decimals at 0. That is enough for logical results, but callers building text,
  // numbers or dates must set them afterwards.
  static MNode binary(Op op, char type, NodeP a, NodeP b) {
    MNode n;
    n.op = op;
    n.type = type;
    n.args = {std::move(a), std::move(b)};
    return n;
  }

  // Entry rule for a whole expression, a parenthesis and a function argument. Operand types are
  // checked only once an operator is seen, so a plain number or text passes through. Repeated
  // operators group from the left.
  Result<NodeP> or_expr() {
    auto l = and_expr();
    if (!l.ok()) return l;
    NodeP left = *l;
    while (tok_.kind == Tok::or_) {
      Status s = next();
      if (!s.ok()) return s;
      auto r = and_expr();
      if (!r.ok()) return r;
      if (left->type != 'L' || (*r)->type != 'L') return error(".OR. needs logical values");
      left = make(binary(Op::or_, 'L', left, *r));
    }
    return left;
  }

  Result<NodeP> and_expr() {
    auto l = not_expr();
    if (!l.ok()) return l;
    NodeP left = *l;
    while (tok_.kind == Tok::and_) {
      Status s = next();
      if (!s.ok()) return s;
      auto r = not_expr();
      if (!r.ok()) return r;
      if (left->type != 'L' || (*r)->type != 'L') return error(".AND. needs logical values");
      left = make(binary(Op::and_, 'L', left, *r));
    }
    return left;
  }

  // Sits above comparison(), so .NOT. A = B means .NOT. (A = B). Calling itself allows the
  // operator to be repeated.
  Result<NodeP> not_expr() {
    if (tok_.kind == Tok::not_) {
      Status s = next();
      if (!s.ok()) return s;
      auto a = not_expr();
      if (!a.ok()) return a;
      if ((*a)->type != 'L') return error(".NOT. needs a logical value");
      MNode n;
      n.op = Op::not_;
      n.type = 'L';
      n.args = {*a};
      return make(std::move(n));
    }
    return comparison();
  }

  Result<NodeP> comparison() {
    auto l = additive();
    if (!l.ok()) return l;
    static const struct { const char* text; Op op; } ops[] = {
        {"=", Op::eq}, {"==", Op::exact_eq}, {"<>", Op::ne}, {"#", Op::ne}, {"!=", Op::ne}, {"<", Op::lt},
        {"<=", Op::le}, {">", Op::gt}, {">=", Op::ge}, {"$", Op::contains}};
    // The order of the table does not matter, because is_op() matches the full operator text.
    for (auto& o : ops) {
      if (!is_op(o.text)) continue;
      Status s = next();
      if (!s.ok()) return s;
      auto r = additive();
      if (!r.ok()) return r;
      char a = (*l)->type, b = (*r)->type;
      if (a != b) return error(std::string("cannot compare ") + a + " with " + b);
      if (o.op == Op::contains && a != 'C') return error("$ needs text");
      if (a == 'L' && o.op != Op::eq && o.op != Op::exact_eq && o.op != Op::ne)
        return error("logical values compare only for equality");
      return make(binary(o.op, 'L', *l, *r));
    }
    return l;
  }

  Result<NodeP> additive() {
    auto l = multiplicative();
    if (!l.ok()) return l;
    NodeP left = *l;
    while (is_op("+") || is_op("-")) {
      bool plus = tok_.text == "+";
      Status s = next();
      if (!s.ok()) return s;
      auto r = multiplicative();
      if (!r.ok()) return r;
      char a = left->type, b = (*r)->type;
      MNode n;
      if (a == 'C' && b == 'C') {
        n = binary(plus ? Op::concat : Op::concat_trim, 'C', left, *r);
        // Holds for the minus form as well, since that moves blanks instead of removing them. Two
        // fields of 10 and 5 give 15.
        n.width = left->width + (*r)->width;
      } else if (a == 'N' && b == 'N') {
        n = binary(plus ? Op::add : Op::sub, 'N', left, *r);
        n.width = 10;
        // Affects printing only, while the value keeps full precision. multiplicative() uses the
        // same rule, so 1/3 has 0 decimals and value_text() prints "0", though the key holds the
        // full fraction.
        n.decimals = std::max(left->decimals, (*r)->decimals);
      } else if (plus && ((a == 'D' && b == 'N') || (a == 'N' && b == 'D'))) {
        n = binary(Op::date_add, 'D', left, *r);
        n.width = 8;
      } else if (!plus && a == 'D' && b == 'N') {
        n = binary(Op::date_sub, 'D', left, *r);
        n.width = 8;
      } else if (!plus && a == 'D' && b == 'D') {
        n = binary(Op::date_diff, 'N', left, *r);
        n.width = 10;
      } else {
        return error(std::string("cannot ") + (plus ? "add " : "subtract ") + b + " and " + a);
      }
      left = make(std::move(n));
    }
    return left;
  }

  Result<NodeP> multiplicative() {
    auto l = unary();
    if (!l.ok()) return l;
    NodeP left = *l;
    while (is_op("*") || is_op("/") || is_op("%")) {
      Op op = tok_.text == "*" ? Op::mul : tok_.text == "/" ? Op::div : Op::mod;
      Status s = next();
      if (!s.ok()) return s;
      auto r = unary();
      if (!r.ok()) return r;
      if (left->type != 'N' || (*r)->type != 'N') return error("arithmetic needs numbers");
      MNode n = binary(op, 'N', left, *r);
      n.width = 10;
      n.decimals = std::max(left->decimals, (*r)->decimals);
      left = make(std::move(n));
    }
    return left;
  }

  // Binds tighter than multiplication, so -A * B is (-A) * B. A plus sign is dropped after the
  // type check.
  Result<NodeP> unary() {
    if (is_op("-") || is_op("+")) {
      bool minus = tok_.text == "-";
      Status s = next();
      if (!s.ok()) return s;
      auto a = unary();
      if (!a.ok()) return a;
      if ((*a)->type != 'N') return error("a sign needs a number");
      if (!minus) return a;
      if ((*a)->op == Op::num_lit) {
        // Folds the sign into a copy of the literal, since the node itself is const. It stays a
        // literal, so constant() can still judge it by its range.
        MNode n = **a;
        n.number = -n.number;
        return make(std::move(n));
      }
      MNode n;
      n.op = Op::neg;
      n.type = 'N';
      n.width = (*a)->width;
      n.decimals = (*a)->decimals;
      n.args = {*a};
      return make(std::move(n));
    }
    return primary();
  }

  Result<NodeP> primary() {
    // Copied because next() overwrites tok_ before the node is built.
    Token t = tok_;
    switch (t.kind) {
      case Tok::number: {
        Status s = next();
        if (!s.ok()) return s;
        MNode n;
        n.op = Op::num_lit;
        n.type = 'N';
        n.number = t.number;
        n.decimals = t.decimals;
        n.width = 10;
        return make(std::move(n));
      }
      case Tok::string: {
        Status s = next();
        if (!s.ok()) return s;
        MNode n;
        n.op = Op::str_lit;
        n.type = 'C';
        n.text = t.text;
        n.width = int(t.text.size());
        return make(std::move(n));
      }
      case Tok::logic_true: case Tok::logic_false: {
        Status s = next();
        if (!s.ok()) return s;
        MNode n;
        n.op = Op::log_lit;
        n.type = 'L';
        n.width = 1;
        n.logic = t.kind == Tok::logic_true;
        return make(std::move(n));
      }
      case Tok::lparen: {
        Status s = next();
        if (!s.ok()) return s;
        auto e = or_expr();
        if (!e.ok()) return e;
        if (tok_.kind != Tok::rparen) return error("\")\" missing");
        s = next();
        if (!s.ok()) return s;
        return e;
      }
      case Tok::ident: {
        Status s = next();
        if (!s.ok()) return s;
        // Only a following "(" makes a name a function, so a field named LEFT can still be used
        // without one.
        if (tok_.kind == Tok::lparen) return call(t.text);
        return field(t.text);
      }
      case Tok::end: return error("ends too early");
      default: return error("unexpected \"" + t.text + "\"");
    }
  }

  // `name` arrives in upper case from the lexer, so only the field's own name is folded. With
  // duplicate names the first field wins.
  Result<NodeP> field(const std::string& name) {
    for (const Field& f : fields_) {
      std::string fname = f.name;
      for (char& ch : fname)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      if (fname != name) continue;
      MNode n;
      n.op = Op::field;
      n.offset = f.offset;
      n.field_width = f.width;
      n.field_type = char(std::toupper(static_cast<unsigned char>(f.type)));
      n.width = f.width;
      n.decimals = f.decimals;
      switch (n.field_type) {
        case 'C': n.type = 'C'; break;
        case 'N': case 'F': n.type = 'N'; break;
        case 'D': n.type = 'D'; n.width = 8; break;
        case 'L': n.type = 'L'; n.width = 1; break;
        case 'I':
          // eval() copies exactly 4 bytes for this type, and 8 for B and Y, whatever the field
          // width says, so another width must be refused here.
          if (f.width != 4) return error("field " + name + " has an odd width");
          n.type = 'N';
          n.width = 10;
          break;
        case 'B': case 'Y':
          if (f.width != 8) return error("field " + name + " has an odd width");
          n.type = 'N';
          n.width = 20;
          n.decimals = n.field_type == 'Y' ? 4 : f.decimals;
          break;
        default:
          return error("field " + name + " of type " + std::string(1, n.field_type) + " cannot be used here");
      }
      // In a .dbf row byte 0 is the deletion mark, so real fields start at 1. The width check also
      // guards the first-byte read of logical fields in eval().
      if (f.width <= 0 || f.offset < 1) return error("field " + name + " has no place in the record");
      return make(std::move(n));
    }
    return error("no field " + name);
  }

  // Starts with tok_ on "(" and ends just after ")". An empty list is fine here and left to call()
  // to judge; a trailing comma fails because or_expr() then meets ")".
  Result<std::vector<NodeP>> arguments() {
    std::vector<NodeP> args;
    Status s = next();  // past "("
    if (!s.ok()) return s;
    if (tok_.kind == Tok::rparen) {
      s = next();
      if (!s.ok()) return s;
      return args;
    }
    for (;;) {
      auto a = or_expr();
      if (!a.ok()) return a.status();
      args.push_back(*a);
      if (tok_.kind == Tok::comma) {
        s = next();
        if (!s.ok()) return s;
        continue;
      }
      if (tok_.kind != Tok::rparen) return error("\")\" missing");
      s = next();
      if (!s.ok()) return s;
      return args;
    }
  }

  // A whole number written into the expression (lengths, positions).
  bool constant(const NodeP& a, int lo, int hi, int* out) const {
    // A computed value such as 2+3 is refused too, since only literal nodes pass. These arguments
    // set result widths, which must be known without a row. On failure *out is left alone.
    if (a->op != Op::num_lit || a->number != std::floor(a->number) || a->number < lo || a->number > hi) return false;
    *out = int(a->number);
    return true;
  }

  // Checks the arguments and works out type and width before any row is read. Arguments are parsed
  // first, so a fault inside them is reported before an unknown function name.
  Result<NodeP> call(const std::string& fn) {
    auto got = arguments();
    if (!got.ok()) return got.status();
    std::vector<NodeP> a = std::move(*got);
    // Must be tested before a[0] and the later arguments are touched, as the list may be empty or
    // short.
    auto want = [&](size_t lo, size_t hi) { return a.size() >= lo && a.size() <= hi; };
    auto count_error = [&]() { return error(fn + "() takes other arguments"); };
    MNode n;
    n.args = a;
    n.type = 'C';
    if (fn == "UPPER" || fn == "LOWER" || fn == "ALLTRIM" || fn == "LTRIM" || fn == "RTRIM" || fn == "TRIM") {
      if (!want(1, 1) || a[0]->type != 'C') return count_error();
      n.op = fn == "UPPER" ? Op::upper : fn == "LOWER" ? Op::lower : fn == "ALLTRIM" ? Op::alltrim
           : fn == "LTRIM" ? Op::ltrim : Op::rtrim;
      // Trimming can only shorten, so the argument's width remains a valid upper bound.
      n.width = a[0]->width;
    } else if (fn == "STR") {
      if (!want(1, 3) || a[0]->type != 'N') return count_error();
      n.op = Op::str;
      // Without a written length, a field is printed in its own width and decimals, and anything
      // else in 10 characters without decimals.
      n.n1 = a[0]->op == Op::field ? a[0]->width : 10;
      n.n2 = a[0]->op == Op::field ? a[0]->decimals : 0;
      if (a.size() >= 2) {
        if (!constant(a[1], 1, 255, &n.n1)) return error("STR() needs a written length");
        // Giving a length but no decimals means none, even for a field that has some.
        n.n2 = 0;
      }
      if (a.size() == 3 && !constant(a[2], 0, 255, &n.n2)) return error("STR() needs written decimals");
      // Keeps room for one digit and the point: length 5 with 4 decimals is reduced to 3. With
      // length 1 no decimals are left.
      if (a.size() == 3 && n.n2 > 0 && n.n2 + 2 > n.n1) n.n2 = std::max(0, n.n1 - 2);
      n.width = n.n1;
    } else if (fn == "DTOS") {
      if (!want(1, 1) || a[0]->type != 'D') return count_error();
      n.op = Op::dtos;
      n.width = 8;
    } else if (fn == "LEFT" || fn == "RIGHT") {
      if (!want(2, 2) || a[0]->type != 'C') return count_error();
      if (!constant(a[1], 0, 65535, &n.n1)) return error(fn + "() needs a written length");
      n.op = fn == "LEFT" ? Op::left : Op::right;
      n.width = std::min(n.n1, a[0]->width);
    } else if (fn == "SUBSTR") {
      if (!want(2, 3) || a[0]->type != 'C') return count_error();
      if (!constant(a[1], 1, 65535, &n.n1)) return error("SUBSTR() needs a written start");
      // The most that can remain from the start onwards: width 10 and start 4 leave 7, and a start
      // past the end leaves 0. It is also the default length.
      int rest = std::max(0, a[0]->width - n.n1 + 1);
      n.n2 = rest;
      if (a.size() == 3 && !constant(a[2], 0, 65535, &n.n2)) return error("SUBSTR() needs a written length");
      n.op = Op::substr;
      n.width = std::min(n.n2, rest);
    } else if (fn == "PADR" || fn == "PADL") {
      if (!want(2, 3) || a[0]->type != 'C') return count_error();
      if (!constant(a[1], 0, 65535, &n.n1)) return error(fn + "() needs a written length");
      if (a.size() == 3) {
        if (a[2]->op != Op::str_lit || a[2]->text.empty()) return error(fn + "() needs a written fill character");
        // Only the first byte of the fill text is used.
        n.fill = a[2]->text[0];
      }
      n.op = fn == "PADR" ? Op::padr : Op::padl;
      n.width = n.n1;
    } else if (fn == "VAL") {
      if (!want(1, 1) || a[0]->type != 'C') return count_error();
      n.op = Op::val;
      n.type = 'N';
      n.width = 10;
    } else if (fn == "IIF" || fn == "IF") {
      if (!want(3, 3) || a[0]->type != 'L' || a[1]->type != a[2]->type) return count_error();
      n.op = Op::iif;
      n.type = a[1]->type;
      // Either branch may be chosen at run time, so the wider one decides; key() later pads the
      // shorter.
      n.width = std::max(a[1]->width, a[2]->width);
      n.decimals = std::max(a[1]->decimals, a[2]->decimals);
    } else if (fn == "SPACE") {
      if (!want(1, 1) || !constant(a[0], 0, 65535, &n.n1)) return error("SPACE() needs a written length");
      n.op = Op::space;
      n.width = n.n1;
    } else {
      return error("function " + fn + "() is not supported");
    }
    return make(std::move(n));
  }

  std::string_view src_;
  const std::vector<Field>& fields_;
  size_t pos_ = 0;
  Token tok_;
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
// Copies share the tree instead of cloning it, which works because its nodes are const.
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Type and key length are fixed here for all rows. The text is copied, and offsets and widths are
// taken from `fields`, so neither argument is needed afterwards.
Result<Expression> Expression::compile(std::string_view text, const std::vector<Field>& fields) {
  Parser p(text, fields);
  auto root = p.parse();
  if (!root.ok()) return root.status();
  Expression e;
  e.root_ = *root;
  e.text_ = std::string(text);
  e.type_ = (*root)->type;
  switch (e.type_) {
    case 'C': e.length_ = (*root)->width; break;
    // The size of what numeric_key() returns; both must change together.
    case 'N': case 'D': e.length_ = 8; break;
    default: e.length_ = 1; break;
  }
  return e;
}

const std::string& Expression::text() const { return text_; }
char Expression::type() const { return type_; }
int Expression::length() const { return length_; }

std::string Expression::key(const uint8_t* record) const {
  if (!root_) return {};
  Value v;
  eval(*root_, record, &v);
  switch (type_) {
    case 'C':
      // Trimmed or short text is filled up with blanks so that keys have equal length: a result
      // "AB" with length 10 gets eight blanks.
      v.s.resize(size_t(length_), ' ');
      return std::move(v.s);
    case 'N': case 'D': return numeric_key(v.n);
    default: return v.b ? "T" : "F";
  }
}

bool Expression::truth(const uint8_t* record) const {
  // A non-logical expression selects nothing and raises no error, so callers who care should look
  // at type() first.
  if (!root_ || type_ != 'L') return false;
  Value v;
  eval(*root_, record, &v);
  return v.b;
}

std::string Expression::value_text(const uint8_t* record) const {
  if (!root_) return {};
  Value v;
  eval(*root_, record, &v);
  switch (type_) {
    // Unlike key(), the text is returned in its actual length, without padding.
    case 'C': return std::move(v.s);
    case 'N': {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", root_->decimals, v.n);
      return buf;
    }
    case 'D': return date_text(long(v.n));
    default: return v.b ? "T" : "F";
  }
}

// Turns a double into 8 bytes whose unsigned byte order equals numeric order, so keys can be
// compared with memcmp().
std::string numeric_key(double value) {
  if (value == 0 || !std::isfinite(value)) value = 0;  // -0 sorts with 0
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // Positive values get the sign bit set and so sort above negatives; negatives are inverted
  // entirely so that larger magnitudes sort lower. The first byte is 0x40 for -1, 0x80 for 0 and
  // 0xBF for 1.
  bits = value >= 0 ? (bits | 0x8000000000000000ull) : ~bits;
  std::string k(8, '\0');
  // The highest byte goes first, whatever the machine's byte order, because byte comparison starts
  // there.
  for (int i = 0; i < 8; ++i) k[size_t(i)] = char(uint8_t(bits >> (56 - 8 * i)));
  return k;
}

// Has the same form as key() on a date expression. An empty or invalid date becomes the key of 0
// and sorts before real dates.
std::string date_key(std::string_view yyyymmdd) { return numeric_key(double(parse_date(yyyymmdd))); }

// Builds search bytes from typed text in the form key() produces for that type. Empty text gives
// an empty key for all types.
std::string seek_key(char key_type, std::string_view text) {
  if (text.empty()) return {};
  switch (key_type) {
    case 'N': return numeric_key(parse_number(text));
    case 'D': return date_key(text);
    case 'L': {
      size_t i = text.find_first_not_of(' ');
      // Blank text gives an empty key here, while for N it is read as the number 0.
      if (i == std::string_view::npos) return {};
      char c = text[i];
      return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
    }
    // Text is not padded to the key length, so a search for "SM" stays a two-byte prefix.
    default: return std::string(text);
  }
}

}  // namespace xbase

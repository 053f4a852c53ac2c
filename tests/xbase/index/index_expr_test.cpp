// Key and FOR expressions: types, widths and key bytes of the forms the
// system's tables and older tables use, and a clear refusal of the rest.
#include <gtest/gtest.h>

#include "xbase/expr.h"
#include "index_support.h"

namespace xbase::testing {
namespace {

// name C10, code C4, qty N5, amt N9.2, day D, ok L, memo M10
std::vector<Field> fields() {
  // The order and widths here must match what record() joins together: 10+4+5+9+8+1+10 bytes, plus
  // the flag byte, make a 48-byte row.
  std::vector<Field> f = {{"NAME", 'C', 10, 0}, {"CODE", 'C', 4, 0}, {"QTY", 'N', 5, 0}, {"AMT", 'N', 9, 2},
                          {"DAY", 'D', 8, 0},   {"OK", 'L', 1, 0},   {"MEMO", 'M', 10, 0}};
  // Byte 0 of a row is its deletion flag, so NAME starts at 1, CODE at 11, QTY at 15, AMT at 20
  // and DAY at 29.
  int off = 1;
  for (auto& x : f) {
    x.offset = off;
    off += x.width;
  }
  return f;
}

// Values are kept without padding; record() fills them out to the field widths. Cases start from
// these defaults and change one field through the with_ helpers.
struct Row {
  std::string name = "ab";
  std::string code = "B031";
  std::string qty = "-6";
  std::string amt = "-1234.50";
  std::string day = "20260425";
  char ok = 'T';
};

std::string record(const Row& r) {
  // Numbers are set to the right of their field and texts to the left. A text longer than its
  // width would make the unsigned subtraction wrap, so row values must fit their fields.
  auto right = [](std::string s, size_t w) { return std::string(w - s.size(), ' ') + s; };
  auto left = [](std::string s, size_t w) { return s + std::string(w - s.size(), ' '); };
  // The leading blank marks a live row, and the ten closing blanks are an empty MEMO.
  return " " + left(r.name, 10) + left(r.code, 4) + right(r.qty, 5) + right(r.amt, 9) + left(r.day, 8) +
         std::string(1, r.ok) + std::string(10, ' ');
}

// The pointer lasts only as long as the string, so callers keep the record in a named variable
// instead of passing a temporary.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct KeyCase {
  const char* expr;
  Row row;
  char type;
  int length;
  // A std::string and not a C string, because numeric and date keys contain zero bytes.
  std::string key;  // the key bytes
};

Row with_name(std::string n) {
  Row r;
  r.name = std::move(n);
  return r;
}
Row with_amt(std::string a) {
  Row r;
  r.amt = std::move(a);
  return r;
}
Row with_qty(std::string q) {
  Row r;
  r.qty = std::move(q);
  return r;
}
Row with_day(std::string d) {
  Row r;
  r.day = std::move(d);
  return r;
}

TEST(index_expr, KeysOfTheSupportedForms) {
  // Case changes must step over two-byte characters whole: 0x63 alone is a lower-case 'c', and
  // upper() would break the syllable by turning it into 0x43. A lead byte also shields the ASCII
  // letter after it, so in the case with 0x8C, 'A', 'z' only the 'z' can change.
  const std::string ttong = "\x8c\x63";  // a syllable whose second byte is 'c'
  const std::string ga = "\xb0\xa1";
  // A key has a fixed length even when trimming makes its text shorter: trim(name)+code gives
  // "abB031" and then blanks up to 10+4 bytes. Rounding follows the decimal text, so 2.675 becomes
  // 2.68 although the nearest double lies just below it. A number too wide for str() comes out as
  // asterisks. The bytes for -99999.99 are spelled out, which checks the encoding without relying
  // on numeric_key().
  std::vector<KeyCase> cases = {
      {"name", Row{}, 'C', 10, "ab        "},
      {"NaMe+code", Row{}, 'C', 14, "ab        B031"},
      {"code+str(qty,5)", Row{}, 'C', 9, "B031   -6"},
      {"str(qty)", Row{}, 'C', 5, "   -6"},
      {"str(amt)", Row{}, 'C', 9, " -1234.50"},
      {"str(amt,8,1)", Row{}, 'C', 8, " -1234.5"},
      {"str(amt,4,1)", with_amt("0.05"), 'C', 4, " 0.1"},
      {"str(amt,6,2)", with_amt("2.675"), 'C', 6, "  2.68"},
      {"str(qty,2)", with_qty("-600"), 'C', 2, "**"},
      {"str(qty,3)", with_qty(""), 'C', 3, "  0"},
      {"upper(name)", with_name("ab" + ttong + "d"), 'C', 10, "AB" + ttong + "D     "},
      {"upper(name)", with_name("\x8c" "A" "z"), 'C', 10, "\x8c" "AZ       "},
      {"lower(name)", with_name("AB" + ga + "Z"), 'C', 10, "ab" + ga + "z     "},
      {"dtos(day)", Row{}, 'C', 8, "20260425"},
      {"dtos(day)", with_day(""), 'C', 8, "        "},
      {"left(name,3)", Row{}, 'C', 3, "ab "},
      {"right(code,2)", Row{}, 'C', 2, "31"},
      {"substr(code,2,2)", Row{}, 'C', 2, "03"},
      {"substr(code,3)", Row{}, 'C', 2, "31"},
      {"alltrim(name)+code", with_name("  ab"), 'C', 14, "abB031        "},
      {"ltrim(name)", with_name("  ab"), 'C', 10, "ab        "},
      {"trim(name)+code", Row{}, 'C', 14, "abB031        "},
      {"rtrim(name)+'|'", Row{}, 'C', 11, "ab|        "},
      {"name-code", Row{}, 'C', 14, "abB031        "},
      {"padl(trim(code),6,'0')", Row{}, 'C', 6, "00B031"},
      {"padr(code,6)", Row{}, 'C', 6, "B031  "},
      {"padl(code,2)", Row{}, 'C', 2, "B0"},
      {"iif(ok,code,'NONE')", Row{}, 'C', 4, "B031"},
      {"'x'+\"y\"+[z]", Row{}, 'C', 3, "xyz"},
      {"amt", Row{}, 'N', 8, numeric_key(-1234.5)},
      {"amt", with_amt("-99999.99"), 'N', 8, std::string("\x3f\x07\x96\x00\x28\xf5\xc2\x8e", 8)},
      {"amt", with_amt(""), 'N', 8, std::string("\x80\0\0\0\0\0\0\0", 8)},
      {"qty+1", Row{}, 'N', 8, numeric_key(-5)},
      {"qty*2-amt/2", Row{}, 'N', 8, numeric_key(-12 + 617.25)},
      {"val(code)", Row{}, 'N', 8, numeric_key(0)},
      {"day", Row{}, 'D', 8, date_key("20260425")},
      {"day", with_day(""), 'D', 8, numeric_key(0)},
      {"day+7", with_day("20261230"), 'D', 8, date_key("20270106")},
      {"ok", Row{}, 'L', 1, "T"},
      {"qty>0 .and. .not. ok", with_qty("3"), 'L', 1, "F"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Expression::compile(c.expr, fields());
    ASSERT_TRUE(e.ok()) << e.status().message();
    // The text must come back exactly as written, with its mixed case.
    EXPECT_EQ(e->text(), c.expr);
    EXPECT_EQ(e->type(), c.type);
    EXPECT_EQ(e->length(), c.length);
    std::string rec = record(c.row);
    // Compared as hex so that a mismatch in keys with zero or high bytes can be read in the test
    // output.
    EXPECT_EQ(hex(e->key(bytes(rec))), hex(c.key));
  }
}

TEST(index_expr, ConditionsCompareAsXbaseDoes) {
  struct Case {
    const char* expr;
    Row row;
    bool truth;
  };
  // The single = stops at the end of the right-hand text, and <>, # and != are its opposites; ==
  // also counts the padding blanks. Ordering follows the same rule: "B031" is not greater than
  // 'B03', yet it is less than 'B0311'. The remainder keeps the sign of the dividend, so -1234.5 %
  // 1000 is -234.5, and dividing by zero gives 0.
  std::vector<Case> cases = {
      {"name = 'ab'", Row{}, true},  // only as far as the right-hand text reaches
      {"name = ''", Row{}, true},
      {"name = 'abc'", Row{}, false},
      {"'ab' = name", Row{}, false},  // a shorter text never equals a longer one
      {"name == 'ab'", Row{}, false},
      {"name == 'ab        '", Row{}, true},
      {"name <> 'ab'", Row{}, false},
      {"name # 'b'", Row{}, true},
      {"name != 'a'", Row{}, false},
      {"code >= 'B03'", Row{}, true},
      {"code > 'B03'", Row{}, false},
      {"code < 'B0311'", Row{}, true},
      {"code <= 'B031'", Row{}, true},
      {"'03' $ code", Row{}, true},
      {"qty>0", Row{}, false},
      {"qty>0", with_qty("1"), true},
      {"qty = -6 .and. amt < 0", Row{}, true},
      {"qty = 6 .or. ok", Row{}, true},
      {"!ok", Row{}, false},
      {".not.(qty<0)", Row{}, false},
      {"day > day - 1", Row{}, true},
      {"day - day = 0", Row{}, true},
      {"ok = .t.", Row{}, true},
      {"ok <> .T.", Row{}, false},
      {"(qty+6)*10 = 0", Row{}, true},
      {"amt % 1000 = -234.5", Row{}, true},
      {"qty / 0 = 0", Row{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Expression::compile(c.expr, fields());
    ASSERT_TRUE(e.ok()) << e.status().message();
    ASSERT_EQ(e->type(), 'L');
    std::string rec = record(c.row);
    EXPECT_EQ(e->truth(bytes(rec)), c.truth);
  }
  // truth() may be called on an expression that is not a condition; it answers false and does not
  // fail.
  auto text = Expression::compile("name", fields());
  ASSERT_TRUE(text.ok());
  std::string rec = record(Row{});
  EXPECT_FALSE(text->truth(bytes(rec))) << "a text expression is never true";
}

TEST(index_expr, UnsupportedFormsAreRefusedWithTheirReason) {
  struct Case {
    const char* expr;
    const char* reason;  // a piece of the message
  };
  // Each reason is a fragment that tells this refusal from the others, so a case cannot pass
  // because the compiler stumbled over something else.
  std::vector<Case> cases = {
      {"memo", "MEMO"},
      {"nosuch", "no field NOSUCH"},
      {"upper(qty)", "UPPER"},
      {"code + qty", "cannot add"},
      {"left(name, qty)", "written length"},
      {"str(qty, qty)", "written length"},
      {"soundex(name)", "SOUNDEX"},
      {"dtoc(day)", "DTOC"},
      {"name +", "ends too early"},
      {"(name", ")"},
      {"'abc", "unfinished"},
      {"m->name", "aliases"},
      {"qty .and. ok", ".AND."},
      {"name = qty", "compare"},
      {"ok < .f.", "equality"},
      {"name name", "unexpected"},
      {"", "ends too early"},
      {"name @ code", "unexpected character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto e = Expression::compile(c.expr, fields());
    ASSERT_FALSE(e.ok());
    // Syntax errors and unknown fields carry the same code as functions that are not supported;
    // only the message separates them.
    EXPECT_EQ(e.status().code(), Code::unsupported);
    EXPECT_NE(e.status().message().find(c.reason), std::string::npos) << e.status().message();
    EXPECT_NE(e.status().message().find(c.expr), std::string::npos) << "names the expression";
  }
}

TEST(index_expr, NumericKeysSortAsTheNumbers) {
  // Keys are compared as unsigned bytes, so the encoding itself must carry the numeric order. The
  // list ascends, and checking neighbours is enough because the order is transitive.
  std::vector<double> v = {-1e300, -99999.99, -1234.5, -1, -0.01, 0, 0.01, 0.5, 1, 100, 1234.5, 999999.99, 1e300};
  for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(numeric_key(v[i - 1]), numeric_key(v[i])) << v[i];
  // The two zeros differ in their sign bit, yet must share one key, or a seek for 0 could miss
  // rows holding the other.
  EXPECT_EQ(numeric_key(-0.0), numeric_key(0.0));
  // 100 is the double 4059000000000000; with its sign bit flipped it starts with C0, which puts
  // positive numbers after negative ones, whose bits are all inverted.
  EXPECT_EQ(hex(numeric_key(100)), "C059000000000000");
  EXPECT_EQ(numeric_key(0), std::string("\x80\0\0\0\0\0\0\0", 8));
  // Julian day 2452731 is 2003-04-01.
  EXPECT_EQ(date_key("20030401"), numeric_key(2452731));
  EXPECT_EQ(date_key("20030230"), numeric_key(0)) << "an impossible date is the empty date";
}

TEST(index_expr, SeekTextsForEveryKeyType) {
  // A text seek is not padded to the key length, so it can match as a prefix. An empty numeric
  // text gives an empty prefix too, while a blank date gives the key of the empty date.
  EXPECT_EQ(seek_key('C', "ab"), "ab");
  EXPECT_EQ(seek_key('C', ""), "");
  EXPECT_EQ(seek_key('N', "-0.01"), numeric_key(-0.01));
  EXPECT_EQ(seek_key('N', "  100"), numeric_key(100));
  EXPECT_EQ(seek_key('N', ""), "");
  EXPECT_EQ(seek_key('D', "20000101"), date_key("20000101"));
  EXPECT_EQ(seek_key('D', "        "), numeric_key(0));
  EXPECT_EQ(seek_key('L', "T"), "T");
  EXPECT_EQ(seek_key('L', "f"), "F");
}

TEST(index_expr, ValueTextForTheBrowser) {
  std::string rec = record(Row{});
  struct Case {
    const char* expr;
    // Numbers lose their leading blanks: qty is stored as "   -6" and shown as "-6".
    const char* text;
  } cases[] = {{"amt", "-1234.50"}, {"qty", "-6"}, {"day", "20260425"}, {"ok", "T"}, {"code", "B031"}};
  for (auto& c : cases) {
    auto e = Expression::compile(c.expr, fields());
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->value_text(bytes(rec)), c.text) << c.expr;
  }
}

}  // namespace
}  // namespace xbase::testing

// xBase expressions of index keys and FOR conditions.
//
// Compiled once against a field list, evaluated on the bytes of a row.
// Supported: field names (C N F D L, and I B Y of Visual FoxPro tables) in
// any case, "text", 'text' and [text] literals, numbers, .T. .F., + and - (text:
// concatenation, the - form moving the left part's trailing blanks to the
// end; numbers; dates plus or minus days), * / %, the comparisons
// = == <> # != < > <= >= $ (text "=" as far as the right-hand text reaches,
// "==" exact), .AND. .OR. .NOT. !, parentheses, and the functions UPPER
// LOWER STR(n[,len[,dec]]) DTOS LEFT RIGHT SUBSTR ALLTRIM LTRIM RTRIM TRIM
// PADR PADL VAL IIF SPACE. Lengths and positions in functions must be
// written numbers, so that every key has one width. UPPER and LOWER change
// ASCII letters only and step over double-byte (CP949) characters whole.
// An expression the store cannot evaluate is Code::unsupported at compile
// time, so the table opens read-only instead of giving a wrong order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema.h"
#include "status.h"

namespace xbase {

struct RecordRef;

class Expression {
 public:
  static Result<Expression> compile(std::string_view text, const std::vector<Field>& fields);

  Expression();
  ~Expression();
  Expression(const Expression&);
  Expression& operator=(const Expression&);
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  const std::string& text() const;
  char type() const;   // 'C', 'N', 'D' or 'L'
  int length() const;  // key length in bytes (8 for N and D, 1 for L)

  // The index key of a row: text keys at full width, numbers and dates in
  // the order-preserving 8-byte form, logicals as 'T' / 'F'.
  std::string key(const uint8_t* record) const;
  // For FOR conditions; false for an expression that is not logical.
  bool truth(const uint8_t* record) const;
  // The value as text (C as is, N with its decimals, D as YYYYMMDD, L as
  // T/F): for messages and the table browser.
  std::string value_text(const uint8_t* record) const;

  struct Node;  // the compiled tree (expr.cpp)

 private:
  std::shared_ptr<const Node> root_;
  std::string text_;
  char type_ = 'C';
  int length_ = 0;
};

// Key bytes of a number and of a date (Julian day), as the .cdx stores them:
// the IEEE double, big-endian, top bit set for values >= 0 and every bit
// inverted for negative ones, so that the bytes sort as the numbers do.
std::string numeric_key(double value);
// Key of a "YYYYMMDD" date; blank or invalid is the empty date (day 0).
std::string date_key(std::string_view yyyymmdd);

// What a seek for `text` (as typed or passed by a screen) looks for in a
// tag of key_type: text keys take the bytes as they are; numeric tags the
// number the text reads as, date tags a YYYYMMDD date (blank: the empty
// date), logical tags T or F. Empty text stays empty: it finds the first
// entry.
std::string seek_key(char key_type, std::string_view text);

}  // namespace xbase

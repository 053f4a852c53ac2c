// xBase expressions of index keys and FOR conditions.
//
// Compiled once against a field list, evaluated on the bytes of a row.
// Supported: field names, string literals, numbers, + (concatenation of text,
// addition of numbers), comparison operators, .AND. .OR. .NOT., and the
// functions common in existing tables: UPPER LOWER STR DTOS LEFT RIGHT SUBSTR
// ALLTRIM LTRIM RTRIM TRIM PADR PADL (and a few more where cheap).
// An expression the store cannot evaluate is Code::unsupported at compile
// time, so the table opens read-only instead of giving a wrong order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema.h"
#include "status.h"

namespace xb {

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
  // For FOR conditions.
  bool truth(const uint8_t* record) const;

 private:
  struct Node;
  std::shared_ptr<const Node> root_;
  std::string text_;
  char type_ = 'C';
  int length_ = 0;
};

// Key bytes of a number and of a date (Julian day), as the .cdx stores them.
std::string numeric_key(double value);

}  // namespace xb

// Outcome of every table-store operation.
//
// The store never throws across its interface. Every call that can fail
// returns a Status (or a Result<T>, which is a Status plus a value). The codes
// are few and distinct on purpose: the screens map them, in one place, to the
// error numbers users see in the error report.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace xbase {

enum class Code {
  ok,
  not_found,         // file, field, tag or row that does not exist
  corrupt,           // a .dbf, .cdx or .fpt whose bytes do not make sense
  locked,            // held by another process (exclusive open, lock wait ran out)
  io_error,          // the operating system refused a read, write or open
  invalid_argument,  // a value that does not fit its field, a bad field list
  unsupported,       // an expression or file version the store cannot handle
  read_only,         // a change on a table opened read-only (or forced read-only)
  exists,            // creating something that is already there
};

const char* code_name(Code c);

class Status {
 public:
  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  static Status Ok() { return {}; }

  bool ok() const { return code_ == Code::ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  // "corrupt: work.cdx: page 0x1200 has 300 keys" and the like.
  std::string to_string() const;

 private:
  Code code_ = Code::ok;
  std::string message_;
};

// A value or the Status that explains why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(implicit)
  Result(Status status) : status_(std::move(status)) {}  // NOLINT(implicit)

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // REQUIRES: ok()
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace xbase

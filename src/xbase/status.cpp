/*
 * Turns a code into a fixed word, and a Status into that word followed by a colon and the message
 * when it has one.
 */
#include "status.h"

namespace xbase {

const char* code_name(Code c) {
  switch (c) {
    case Code::ok: return "ok";
    case Code::not_found: return "not found";
    case Code::corrupt: return "corrupt";
    case Code::locked: return "locked";
    case Code::io_error: return "I/O error";
    case Code::invalid_argument: return "invalid argument";
    case Code::unsupported: return "unsupported";
    case Code::read_only: return "read-only";
    case Code::exists: return "exists";
  }
  // Reached for a value outside the enumerators.
  return "unknown";
}

std::string Status::to_string() const {
  if (ok()) return "ok";
  std::string s = code_name(code_);
  if (!message_.empty()) {
    s += ": ";
    s += message_;
  }
  return s;
}

}  // namespace xbase

/*
 * Turns a store status into a platform error number, and that number into Korean message text. The
 * path is one way: the status code, with the caller's Doing where the code alone is ambiguous,
 * picks the number, and the number alone picks the sentence. user_message() runs both steps and
 * adds the store's own words as detail. No state is kept between calls.
 */
#include "shell/errors.h"

namespace velmo::errors {

int error_number(const xbase::Status& status, Doing doing) {
  switch (status.code()) {
    case xbase::Code::ok:
      return 0;
    case xbase::Code::corrupt:
      return table_corrupt;
    case xbase::Code::locked:
      return access_denied;
    case xbase::Code::not_found:
      // A missing thing is named by what the call was doing: under Doing::order it is a tag
      // (1683), under Doing::open a file (1).
      switch (doing) {
        case Doing::order: return tag_not_found;
        case Doing::field: return field_not_found;
        case Doing::print: return printer;
        default: return file_not_found;
      }
    case xbase::Code::io_error:
      switch (doing) {
        case Doing::print: return printer;
        case Doing::create: return cannot_create;
        case Doing::read: return read_failed;
        case Doing::write: return write_failed;
        default: return access_denied;
      }
    case xbase::Code::invalid_argument:
      return doing == Doing::write ? numeric_overflow : bad_argument;
    case xbase::Code::unsupported:
      return doing == Doing::order ? index_mismatch : not_supported;
    case xbase::Code::read_only:
      return read_only_table;
    case xbase::Code::exists:
      return file_exists;
  }
  // The switch has no default, so a code without a case of its own ends up here as 1999.
  return not_supported;
}

std::string error_message(int number, const std::string& detail) {
  const char* text = nullptr;
  switch (number) {
    case file_not_found: text = "파일이 없습니다."; break;
    case file_in_use: text = "파일이 사용 중입니다."; break;
    case file_exists: text = "파일이 이미 있습니다."; break;
    case bad_argument: text = "값이 올바르지 않습니다."; break;
    case field_not_found: text = "필드를 찾을 수 없습니다."; break;
    case numeric_overflow: text = "숫자가 필드에 들어가지 않습니다. 자료가 잘렸습니다."; break;
    case read_only_table: text = "읽기 전용 테이블은 고칠 수 없습니다."; break;
    case index_mismatch: text = "색인이 테이블과 맞지 않습니다. 색인작성을 하십시오."; break;
    case cannot_create: text = "파일을 만들 수 없습니다."; break;
    case read_failed: text = "파일을 읽는 중 오류가 발생했습니다."; break;
    case write_failed: text = "파일에 쓰는 중 오류가 발생했습니다."; break;
    case automation: text = "외부 프로그램이 오류를 알렸습니다."; break;
    case tag_not_found: text = "색인 태그를 찾을 수 없습니다."; break;
    case access_denied: text = "파일에 접근할 수 없습니다. 다른 컴퓨터에서 사용 중입니다."; break;
    case printer: text = "프린터에 접근할 수 없습니다."; break;
    case not_supported: text = "지원하지 않는 기능입니다."; break;
    case table_corrupt: text = "테이블 파일이 손상되었습니다."; break;
    // Catches numbers without a sentence, 0 included, so text is never null when the string is
    // built from it.
    default: text = "알 수 없는 오류입니다."; break;
  }
  std::string out = text;
  if (!detail.empty()) out += "\n[" + detail + "]";
  return out;
}

std::string user_message(const xbase::Status& status, Doing doing) {
  return error_message(error_number(status, doing), status.to_string());
}

}  // namespace velmo::errors

/*
 * Turns named settings into reads and writes of two INI files. A Key constant fixes file, section
 * and read limit, while the accessor adds the key name: a fixed word, a category digit or the
 * workstation ID passed in as cuser. Reads run through read_bytes and, except for the shop ID,
 * get, which decodes CP949; writes run through put, which encodes and hands back the result of
 * ini::write. No state is held between calls, so order does not matter to this code. A few pure
 * helpers take compound values apart: shop ID, address, card terminal and choice digits.
 */
#include "settings.h"

#include <cmath>

#include "common/cp949.h"
#include "common/numbers.h"
#include "common/program_folder.h"
#include "ini.h"

namespace velmo::settings {
namespace {

enum class File { config, krin };

// One setting: file, section, and the longest value its readers take in.
struct Key {
  File file;
  const char* section;
  // Counted in CP949 bytes, not characters: with a limit of 10, five Hangul syllables of two bytes
  // each fill the value.
  int longest;
};

constexpr Key kShopId{File::config, "ThisShop", longest::shop_id};
// Same stored key as kShopId with a limit one byte higher. A stored "1234567890" comes back whole
// here, while kShopId yields "123456789", from which shop_id makes "456789".
constexpr Key kShopIdForm{File::config, "ThisShop", 10};
constexpr Key kName1{File::config, "ThisShop", longest::shop_name};
constexpr Key kCode1{File::config, "ThisShop", longest::business_number};
constexpr Key kName2{File::config, "ThisShop", longest::representative};
constexpr Key kDdd{File::config, "ThisShop", longest::area_code};
constexpr Key kTel{File::config, "ThisShop", longest::shop_tel};
constexpr Key kPost{File::config, "ThisShop", longest::shop_post};
// The section and key spellings are what the files on disk hold, "Adresss" and "BounusM/C"
// included. Changing one would make values already stored under it read as absent.
constexpr Key kAdresss{File::config, "ThisShop", longest::shop_address};
constexpr Key kCode2{File::config, "ThisShop", longest::business_type};
constexpr Key kCode3{File::config, "ThisShop", longest::business_item};
constexpr Key kSupport{File::config, "A/S", 49};
constexpr Key kUpdate{File::config, "Information", 9};
constexpr Key kCourseMenu{File::config, "CourseMenu", longest::course_category};
constexpr Key kDesigner{File::config, "Designer", longest::designer};
constexpr Key kBounus{File::config, "BounusM/C", longest::card_terminal};
constexpr Key kDial{File::config, "DialM/D", longest::dial_modem};
constexpr Key kLexp0{File::config, "lexp0", 9};
constexpr Key kLexp1{File::config, "lexp1", 9};
constexpr Key kLexp2{File::config, "lexp2", 9};
constexpr Key kLexp3{File::config, "lexp3", 9};
constexpr Key kLexp4{File::krin, "lexp4", 19};
constexpr Key kKrinp{File::krin, "krinp", 1023};
constexpr Key kHeadConnection{File::config, "HeadOffice", 255};
constexpr Key kHeadPasswordFile{File::config, "HeadOffice", 259};
constexpr Key kHeadShop{File::config, "HeadOffice", 30};

// Everything other than File::config lands in krin.ini, so a third enum value needs its own branch
// here.
QString file_of(const Key& k) { return k.file == File::config ? config_ini() : krin_ini(); }

QByteArray read_bytes(const Key& k, const QString& name) {
  // ini::read cuts to capacity - 1 bytes, hence the + 1: a limit of 9 asks for capacity 10 and can
  // return all 9 bytes.
  return ini::read(file_of(k), QByteArray(k.section), cp949::encode(name), k.longest + 1);
}

QString get(const Key& k, const QString& name) { return cp949::decode(read_bytes(k, name)); }

// The limit in k is not applied on writing. A longer value is passed on whole and comes back
// shortened at the next read, so callers have to keep to the limit themselves.
bool put(const Key& k, const QString& name, const QString& value) {
  return ini::write(file_of(k), QByteArray(k.section), cp949::encode(name), cp949::encode(value));
}

}  // namespace

QString config_ini() { return velmo::path(QStringLiteral("config.ini")); }
QString krin_ini() { return velmo::path(QStringLiteral("krin.ini")); }

QString shop_id_from(const QByteArray& value) {
  const QString zeros = QStringLiteral("000000");
  if (value.isEmpty()) return zeros;
  // The fraction has to go before formatting, because 'f' with 0 decimals rounds: 45.8 would
  // otherwise become "46" instead of "45".
  const double number = std::trunc(std::fabs(val(value)));
  // Format 'f' keeps long numbers in plain digits; the default format would turn 1234567 into
  // exponent notation.
  const QString digits = QString::number(number, 'f', 0);
  // Six zeros in front guarantee at least six characters for right(6): 42 gives "00000042" and
  // then "000042".
  return (zeros + digits).right(6);
}

QString shop_id() { return shop_id_from(read_bytes(kShopId, QStringLiteral("ID"))); }
QString shop_id_text() { return get(kShopIdForm, QStringLiteral("ID")); }
bool set_shop_id_text(const QString& text) { return put(kShopIdForm, QStringLiteral("ID"), text); }

QString shop_name() { return get(kName1, QStringLiteral("Name1")); }
QString business_number() { return get(kCode1, QStringLiteral("Code1")); }
QString representative() { return get(kName2, QStringLiteral("Name2")); }
QString area_code() { return get(kDdd, QStringLiteral("DDD")); }
QString shop_tel() { return get(kTel, QStringLiteral("Tel")); }
QString shop_post() { return get(kPost, QStringLiteral("Post")); }
QString shop_address() { return get(kAdresss, QStringLiteral("Adresss")); }
QString business_type() { return get(kCode2, QStringLiteral("Code2")); }
QString business_item() { return get(kCode3, QStringLiteral("Code3")); }
bool set_shop_name(const QString& v) { return put(kName1, QStringLiteral("Name1"), v); }
bool set_business_number(const QString& v) { return put(kCode1, QStringLiteral("Code1"), v); }
bool set_representative(const QString& v) { return put(kName2, QStringLiteral("Name2"), v); }
bool set_area_code(const QString& v) { return put(kDdd, QStringLiteral("DDD"), v); }
bool set_shop_tel(const QString& v) { return put(kTel, QStringLiteral("Tel"), v); }
bool set_shop_post(const QString& v) { return put(kPost, QStringLiteral("Post"), v); }
bool set_shop_address(const QString& v) { return put(kAdresss, QStringLiteral("Adresss"), v); }
bool set_business_type(const QString& v) { return put(kCode2, QStringLiteral("Code2"), v); }
bool set_business_item(const QString& v) { return put(kCode3, QStringLiteral("Code3"), v); }

std::pair<QString, QString> split_address(const QString& stored) {
  const qsizetype caret = stored.indexOf(u'^');
  if (caret < 0) return {stored, QString()};
  // Only the first "^" divides, so later ones stay in the second part: "a^b^c" gives "a" and
  // "b^c".
  return {stored.left(caret), stored.mid(caret + 1)};
}

// The "^" is written even when a part is empty. A "^" inside first would move the boundary when
// the value is split again.
QString join_address(const QString& first, const QString& second) { return first + u'^' + second; }

QString support_name() { return get(kSupport, QStringLiteral("Name")); }
QString support_tel() { return get(kSupport, QStringLiteral("Tel")); }
QString support_web() { return get(kSupport, QStringLiteral("Web")); }

QString update_sequence() { return get(kUpdate, QStringLiteral("Update")); }
bool set_update_sequence(const QString& number) { return put(kUpdate, QStringLiteral("Update"), number); }

QString course_category(int digit) {
  if (digit < 0 || digit > 9) return {};
  return get(kCourseMenu, QString::number(digit));
}

bool set_course_category(int digit, const QString& name) {
  // A digit outside the range returns before put, so the file is not touched.
  if (digit < 0 || digit > 9) return false;
  return put(kCourseMenu, QString::number(digit), name);
}

QString designer(const QString& cuser) { return get(kDesigner, cuser); }
bool set_designer(const QString& cuser, const QString& name) { return put(kDesigner, cuser, name); }

TerminalModel CardTerminal::model() const {
  switch (type) {
    case 1: return TerminalModel::jst7500;
    case 2: return TerminalModel::kb101s;
    default: return TerminalModel::none;
  }
}

bool CardTerminal::in_use() const { return present && model() != TerminalModel::none && port > 0; }

// Fields are taken by position and the separators are skipped unchecked. "2,3,9600,n,8,1" gives
// type 2, port 3 and settings "9600,n,8,1". Type and port are one character each; a two-digit port
// would shift what follows. For a short value, mid gives an empty string past the end.
CardTerminal parse_card_terminal(const QString& value) {
  CardTerminal t;
  t.present = !value.isEmpty();
  t.type = int(val(value.left(1)));
  t.port = int(val(value.mid(2, 1)));
  t.port_settings = value.mid(4);
  return t;
}

CardTerminal card_terminal(const QString& cuser) { return parse_card_terminal(card_terminal_text(cuser)); }
QString card_terminal_text(const QString& cuser) { return get(kBounus, cuser); }
bool set_card_terminal_text(const QString& cuser, const QString& value) { return put(kBounus, cuser, value); }

QString dial_modem_text(const QString& cuser) {
  const QString v = get(kDial, cuser);
  // The default is returned but not stored, and storing an empty value brings it back at the next
  // read.
  return v.isEmpty() ? QString::fromLatin1(kDialModemDefault) : v;
}
bool set_dial_modem_text(const QString& cuser, const QString& value) { return put(kDial, cuser, value); }

QString lexp0(const QString& cuser) { return get(kLexp0, cuser); }
QString lexp1(const QString& cuser) { return get(kLexp1, cuser); }
QString lexp2(const QString& cuser) { return get(kLexp2, cuser); }
QString lexp3(const QString& cuser) { return get(kLexp3, cuser); }
bool set_lexp0(const QString& cuser, const QString& d) { return put(kLexp0, cuser, d); }
bool set_lexp1(const QString& cuser, const QString& d) { return put(kLexp1, cuser, d); }
bool set_lexp2(const QString& cuser, const QString& d) { return put(kLexp2, cuser, d); }
bool set_lexp3(const QString& cuser, const QString& d) { return put(kLexp3, cuser, d); }

int choice_digit(const QString& value, int position) {
  if (position < 1 || position > value.size()) return 0;
  // Positions count from 1 and mid from 0. For "31", position 1 gives 3, position 2 gives 1, and
  // position 3 is past the end and gives 0.
  return int(val(value.mid(position - 1, 1)));
}

QString lexp4(const QString& cuser) { return get(kLexp4, cuser); }
bool set_lexp4(const QString& cuser, const QString& d) { return put(kLexp4, cuser, d); }

QString krinp_pdf_path(const QString& cuser) { return get(kKrinp, cuser); }
bool set_krinp_pdf_path(const QString& cuser, const QString& p) { return put(kKrinp, cuser, p); }

// Trimming removes blanks that enclosing quotes in the file can preserve, so a value of nothing
// but blanks counts as empty.
QString head_office_connection() { return get(kHeadConnection, QStringLiteral("Connection")).trimmed(); }
QString head_office_password_file() { return get(kHeadPasswordFile, QStringLiteral("PasswordFile")).trimmed(); }
QString head_office_shop() { return get(kHeadShop, QStringLiteral("Shop")).trimmed(); }

}  // namespace velmo::settings

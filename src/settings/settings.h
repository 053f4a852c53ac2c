// Every INI setting of the system, by name.
//
// No other code spells a section or key name: screens call these accessors.
// Each reads the file at the moment of the call (nothing is cached, so a
// change made on another workstation is seen at the next read) with the
// capacity its setting allows, and returns "" (or the stated default) when
// the key is missing or empty. Setters write at once and return whether the
// file was written; the screens ignore that, as they always have.
//
// Files: "config.ini" (the installation's settings, per-workstation keys for
// card terminal, modem, designer and the expense windows) and "krin.ini"
// (the expense report's check boxes, the print program's PDF target), both in
// the program folder. Per-workstation keys are the workstation ID, so two
// workstations on one folder keep separate values in the same section.
//
// Text is CP949 in the files and QString here.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace velmo::settings {

// The longest value, in CP949 bytes, that the readers of each setting take
// in; a box that edits a setting keeps to it, so nothing is cut later.
namespace longest {
inline constexpr int shop_id = 9;  // start-up reads 9, the settings form 10
inline constexpr int shop_name = 30, business_number = 20, representative = 10, area_code = 4, shop_tel = 20,
                     shop_post = 7, shop_address = 70, business_type = 30, business_item = 30;
inline constexpr int course_category = 24;
inline constexpr int designer = 10;
inline constexpr int card_terminal = 19, dial_modem = 19;
}  // namespace longest

QString config_ini();  // the program folder's "config.ini"
QString krin_ini();    // the program folder's "krin.ini"

// --- "ThisShop" -----------------------------------------------------------

// The shop ID: the leading number of "ThisShop" "ID" (at most 9 characters
// read) written as plain digits, "000000" in front, the last 6 kept:
// 123 -> "000123", 1234567 -> "234567"; absent, empty or not starting with a
// number -> "000000". A sign and a fraction are not digits of the ID and are
// dropped ("-5" -> "000005", "12.7" -> "000012").
QString shop_id();
QString shop_id_from(const QByteArray& value);  // the rule alone
// The stored text as the settings form shows it (at most 10 characters).
QString shop_id_text();
bool set_shop_id_text(const QString& text);

QString shop_name();        // "Name1", 30
QString business_number();  // "Code1", 20
QString representative();   // "Name2", 10
QString area_code();        // "DDD", 4
QString shop_tel();         // "Tel", 20
QString shop_post();        // "Post", 7
QString shop_address();     // "Adresss", 70: first part "^" second part
QString business_type();    // "Code2", 30
QString business_item();    // "Code3", 30
bool set_shop_name(const QString& v);
bool set_business_number(const QString& v);
bool set_representative(const QString& v);
bool set_area_code(const QString& v);
bool set_shop_tel(const QString& v);
bool set_shop_post(const QString& v);
bool set_shop_address(const QString& v);
bool set_business_type(const QString& v);
bool set_business_item(const QString& v);
// The two parts of an address: before the first "^" and after it (a value
// without "^" is all first part); and the stored form of two parts.
std::pair<QString, QString> split_address(const QString& stored);
QString join_address(const QString& first, const QString& second);

// --- "A/S": the support provider, shipped with the installation ----------

QString support_name();  // 49; "" keeps the splash's own label
QString support_tel();   // 49; "" shows no telephone part
QString support_web();   // 49; "" shows no web part

// --- "Information" --------------------------------------------------------

// The last update sequence number as stored (9); "" before the first contact.
QString update_sequence();
bool set_update_sequence(const QString& number);

// --- "CourseMenu": names of the ten course categories ---------------------

// digit 0 to 9; at most 24 bytes; "" when the category has no name (and for
// a digit outside 0 to 9).
QString course_category(int digit);
bool set_course_category(int digit, const QString& name);

// --- per workstation (key = workstation ID) -------------------------------

// "Designer": the workstation's designer as in member2.name (10); "" shows
// no designer panel.
QString designer(const QString& cuser);
bool set_designer(const QString& cuser, const QString& name);

// "BounusM/C": the card terminal, "type,port,settings" (19), e.g.
// "1,2,9600,n,8,1" is a JST7500 on port 2 at 9600 baud, no parity, 8 data
// bits, 1 stop bit.
enum class TerminalModel { none, jst7500, kb101s };
struct CardTerminal {
  bool present = false;   // the key holds a value
  int type = 0;           // numeric value of character 1 (0 none, 1, 2)
  int port = 0;           // numeric value of character 3 (1 to 9)
  QString port_settings;  // characters 5 onwards, passed on unchanged
  TerminalModel model() const;
  // The terminal is used only with a known model and a port above zero.
  bool in_use() const;
};
CardTerminal parse_card_terminal(const QString& value);
CardTerminal card_terminal(const QString& cuser);
QString card_terminal_text(const QString& cuser);
bool set_card_terminal_text(const QString& cuser, const QString& value);
// What the settings form offers without a stored value: type none, then this
// port and its settings.
inline constexpr char kCardTerminalFormDefault[] = "2,9600,n,8,1";

// "DialM/D": the dialling modem, "port,settings" (19). Without a value the
// settings form shows "4,9600,n,8,1", which this returns then.
QString dial_modem_text(const QString& cuser);
bool set_dial_modem_text(const QString& cuser, const QString& value);
inline constexpr char kDialModemDefault[] = "4,9600,n,8,1";

// The expense windows' last choices (9 each), one digit per choice, each the
// position of the chosen item counted from 1; "" lets the window use its own
// defaults. lexp0: (전체/항목별)(수시/년/월/주); lexp1 and lexp2:
// (list)(전체/항목별); lexp3: (전체/항목별).
QString lexp0(const QString& cuser);
QString lexp1(const QString& cuser);
QString lexp2(const QString& cuser);
QString lexp3(const QString& cuser);
bool set_lexp0(const QString& cuser, const QString& digits);
bool set_lexp1(const QString& cuser, const QString& digits);
bool set_lexp2(const QString& cuser, const QString& digits);
bool set_lexp3(const QString& cuser, const QString& digits);
// The choice at position 1, 2 ... of such a value: its numeric value, 0 when
// it is not a digit or missing (0 selects nothing).
int choice_digit(const QString& value, int position);

// krin.ini "lexp4": the expense report's check boxes 부항목, 세항목 and
// 계획대비 as three "0"/"1" digits (19).
QString lexp4(const QString& cuser);
bool set_lexp4(const QString& cuser, const QString& digits);

// krin.ini "krinp": the print program's PDF file for this workstation (a
// path, up to 1023 bytes; the print program says what it does with it); ""
// when none is set.
QString krinp_pdf_path(const QString& cuser);
bool set_krinp_pdf_path(const QString& cuser, const QString& pdf_path);

// config.ini "HeadOffice": how velmosync reaches the head office's database.
// "Connection" is a libpq connection string (host, port, dbname, user; ""
// leaves them to libpq's PGHOST, PGPORT, PGDATABASE, PGUSER); the password
// never stands in config.ini: "PasswordFile" names a file whose first line
// is the password, else libpq's PGPASSWORD or password file answers. "Shop"
// names the shop in the database ("" takes the shop ID).
QString head_office_connection();     // "Connection", 255
QString head_office_password_file();  // "PasswordFile", 259
QString head_office_shop();           // "Shop", 30

}  // namespace velmo::settings

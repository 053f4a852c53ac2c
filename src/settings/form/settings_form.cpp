/*
 * Holds the group, entry and texts the settings window shows, and decides which settings key they
 * are read from and written to. choose_group() loads a group and choose_entry() a row within it;
 * leaving a box ends in write(), which finds the key from the group and entry. Shop entries go
 * through one table of accessors, the card terminal packs its type and text into one key, and the
 * modem has a single key without entries.
 */
#include "settings/form/settings_form.h"

#include <array>

#include "common/cp949.h"
#include "common/numbers.h"
#include "settings/settings.h"

namespace velmo {
namespace {

// One shop entry: its caption and the accessors of its key.
struct ShopEntry {
  const char* caption;
  QString (*read)();
  bool (*write)(const QString&);
  int longest;  // bytes its readers take in
};

// The order here is the order of the window's list, and entry_ indexes this table directly.
const std::array<ShopEntry, 10>& shop_entries() {
  static const std::array<ShopEntry, 10> entries{{
      {"회원등록번호", &settings::shop_id_text, &settings::set_shop_id_text, settings::longest::shop_id},
      {"상호", &settings::shop_name, &settings::set_shop_name, settings::longest::shop_name},
      {"사업번호", &settings::business_number, &settings::set_business_number, settings::longest::business_number},
      {"대표자명", &settings::representative, &settings::set_representative, settings::longest::representative},
      {"DDD", &settings::area_code, &settings::set_area_code, settings::longest::area_code},
      {"전화번호", &settings::shop_tel, &settings::set_shop_tel, settings::longest::shop_tel},
      {"우편번호", &settings::shop_post, &settings::set_shop_post, settings::longest::shop_post},
      {"주소", &settings::shop_address, &settings::set_shop_address, settings::longest::shop_address},
      {"업태", &settings::business_type, &settings::set_business_type, settings::longest::business_type},
      {"업종", &settings::business_item, &settings::set_business_item, settings::longest::business_item},
  }};
  return entries;
}

// Position of "주소" in shop_entries(), counted from 0. It must move with that row, since reading,
// writing and the limits all use it to recognise the entry made of two parts.
constexpr int kAddressEntry = 7;

// The position is the type digit stored in the key, so reordering would change the meaning of
// stored values. The bounds 0 to 2 in choose_group() and choose_entry() match this list.
const char* const kTerminals[] = {"미장착", "JST7500", "KB101S"};

}  // namespace

SettingsForm::SettingsForm(QString cuser) : cuser_(std::move(cuser)) {}

QStringList SettingsForm::group_names() {
  return {QStringLiteral("사업장정보"), QStringLiteral("보너스카드"), QStringLiteral("다이알모뎀")};
}

QStringList SettingsForm::entry_names(Group g) {
  QStringList out;
  switch (g) {
    case Group::shop:
      for (const ShopEntry& e : shop_entries()) out << QString::fromUtf8(e.caption);
      break;
    case Group::card:
      for (const char* t : kTerminals) out << QString::fromUtf8(t);
      break;
    case Group::modem:
      break;
  }
  return out;
}

QString SettingsForm::explanation() const {
  switch (group_) {
    case Group::card: return QStringLiteral("보너스카드 리더기와의 통신을 설정합니다.");
    case Group::modem: return QStringLiteral("자동전화걸기용 모뎀과의 통신을 설정합니다.");
    case Group::shop: break;
  }
  return {};
}

void SettingsForm::choose_group(Group g) {
  group_ = g;
  // Undoes the hiding that card type 0 may have left behind.
  value_shown_ = true;
  second_shown_ = false;
  second_.clear();
  switch (g) {
    case Group::shop:
      choose_entry(0);
      break;
    case Group::card: {
      const QString stored = settings::card_terminal_text(cuser_);
      int type = 0;
      if (stored.isEmpty()) {
        value_ = QString::fromLatin1(settings::kCardTerminalFormDefault);
      } else {
        // The stored form is a type digit, a comma and the text: "1,abc" gives type 1 here and
        // "abc" below. The character after the digit is skipped without being looked at.
        type = int(val(stored.left(1)));
        // A type the list does not hold shows as no terminal; what the box
        // shows is written back as that.
        if (type < 0 || type > 2) type = 0;
        value_ = stored.mid(2);
      }
      entry_ = -1;  // so that choose_entry takes the choice
      choose_entry(type);
      break;
    }
    case Group::modem:
      // The modem has no entry list, so no row is current.
      entry_ = -1;
      value_ = settings::dial_modem_text(cuser_);
      break;
  }
}

void SettingsForm::choose_entry(int index) {
  switch (group_) {
    case Group::shop:
      if (index < 0 || index >= int(shop_entries().size())) return;
      entry_ = index;
      read_shop_entry();
      break;
    case Group::card:
      if (index < 0 || index > 2) return;
      entry_ = index;
      // entry_ must be set before this, as write() stores it as the type digit. value_ is kept, so
      // going from type 1 to 2 with "abc" in the box stores "2,abc".
      write();
      // Type 0 hides the box, but its text stays in value_ and in the key and shows again when
      // another type is chosen.
      value_shown_ = index != 0;
      break;
    case Group::modem:
      break;
  }
}

void SettingsForm::read_shop_entry() {
  const QString stored = shop_entries()[size_t(entry_)].read();
  // Only the address uses the second box; for the other entries it is hidden and emptied, so no
  // old part lingers.
  second_shown_ = entry_ == kAddressEntry;
  if (second_shown_) {
    const auto [first, rest] = settings::split_address(stored);
    value_ = first;
    second_ = rest;
  } else {
    value_ = stored;
    second_.clear();
  }
}

void SettingsForm::write() {
  switch (group_) {
    case Group::shop:
      // The address bypasses the table's writer because its two boxes must first be joined into
      // one value.
      if (entry_ == kAddressEntry)
        settings::set_shop_address(settings::join_address(value_.trimmed(), second_));
      else
        shop_entries()[size_t(entry_)].write(value_);
      break;
    case Group::card:
      settings::set_card_terminal_text(cuser_, QString::number(entry_) + u',' + value_.trimmed());
      break;
    case Group::modem:
      settings::set_dial_modem_text(cuser_, value_.trimmed());
      break;
  }
}

int SettingsForm::value_limit() const {
  switch (group_) {
    case Group::shop:
      if (entry_ < 0) return 0;
      // One byte goes to the separator and the rest is shared: a second part of 20 bytes leaves 70
      // - 1 - 20 = 49 for this box.
      if (entry_ == kAddressEntry) return settings::longest::shop_address - 1 - cp949::width(second_);
      return shop_entries()[size_t(entry_)].longest;
    case Group::card:
      return settings::longest::card_terminal - 2;  // after the type digit and ","
    case Group::modem:
      return settings::longest::dial_modem;
  }
  return 0;
}

int SettingsForm::second_limit() const {
  // Measures the first part trimmed because write() trims it before joining, so blanks around it
  // take nothing from the second box.
  return settings::longest::shop_address - 1 - cp949::width(value_.trimmed());
}

void SettingsForm::leave_value() {
  // Without a chosen type, write() would store "-1," before the text. The group is tested as well
  // because -1 is the normal entry for the modem, which must still be written.
  if (group_ == Group::card && entry_ < 0) return;
  write();
}

void SettingsForm::leave_second() {
  // Both address parts live in one key, so leaving the second box writes the first along with it.
  if (group_ == Group::shop && entry_ == kAddressEntry) write();
}

}  // namespace velmo

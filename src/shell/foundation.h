// The shell's few touches of the foundation helpers, in one place: the
// questions it asks, the shop ID and the maker's addresses.
#pragma once

#include <QString>
#include <QUrl>

namespace velmo::shell {

enum class Icon { none, information, question };

// An OK/Cancel question through the system's message helper; true on OK.
bool ask_ok_cancel(const QString& title, const QString& text, Icon icon, bool cancel_default);

// An OK-only notice through the system's message helper (a stop icon).
void tell_stop(const QString& title, const QString& text);

// The shop ID as start-up forms it from config.ini ("000000" when absent).
QString read_shop_id();

// Title of messages that carry no brand word: the maker's web address.
QString maker_web();
QUrl maker_home();
QUrl update_list_url();

}  // namespace velmo::shell

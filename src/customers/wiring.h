// Hooks the customer windows into the application: the menu entries
// "고객자료" (customer record on the current customer), "ID찾기" (customer
// search) and "우편번호" (postal lookup) through the shell's openers, the
// screen globals member1, member11 and posddd, and the hand-off of the
// chosen or edited customer to the open main screen (hall1's customer load
// with the customer's shop ID as the pending shop ID). The main screen's
// buttons "고객상세정보", "고객신규등록" and "..." reach the same openers.
// The program calls install_customer_windows() once at start, before the
// menu bar is built (the menu shows an entry enabled once its opener is set).
#pragma once

namespace velmo {

void install_customer_windows();

}  // namespace velmo

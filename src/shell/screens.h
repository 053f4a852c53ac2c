// Screen globals and screen openers: how the windows of Velmo find each other.
//
// A window of which only one may exist is held in its screen global while it
// is open. The globals are guarded pointers (QPointer): they empty themselves
// when the window is destroyed, so a window that closes with
// Qt::WA_DeleteOnClose (every single window does) leaves its global empty
// without any code of its own. A caller that must not open a second copy
// tests the global and shows the window it holds instead. release() is the
// "set the global to false" of the system: it closes the window the global
// holds and empties it.
//
// The screens of the other subsystems are reached from the main menu bar
// through Openers. An opener creates its window, shows it and puts it into
// its screen global with Qt::WA_DeleteOnClose set. The subsystem that builds a screen sets its opener once at
// start (programs/velmo wires them); a menu entry whose opener is not set is
// shown disabled. The main screen's opener only creates the window and hands
// it back unshown: the shell shows it in the main window's client area,
// maximised and without a title bar of its own.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace velmo {

struct Screens {
  QPointer<QWidget> hall1;     // main screen
  QPointer<QWidget> ctm;       // checkout (ctmoney)
  QPointer<QWidget> menu1;     // course menu editor
  QPointer<QWidget> menu2;     // course selection
  QPointer<QWidget> menu3;     // visit history
  QPointer<QWidget> member1;   // customer record
  QPointer<QWidget> member11;  // customer search
  QPointer<QWidget> member2;   // designer profiles
  QPointer<QWidget> posddd;    // postal code lookup
  QPointer<QWidget> lstl;      // settlement statement (lsettle)
  QPointer<QWidget> lwkr;      // attendance (lwtime1, lwtime2)
  QPointer<QWidget> oexp0;     // expense windows lexp0 .. lexp4, lexpt
  QPointer<QWidget> oexp1;
  QPointer<QWidget> oexp2;
  QPointer<QWidget> oexp3;
  QPointer<QWidget> oexp4;
  QPointer<QWidget> oexpt;
  QPointer<QWidget> service;   // error report
};

// The one set of screen globals of the run.
Screens& screens();

// Closes the window held by `global` (asking it, like any close) and empties
// the global. Does nothing when the global is empty. The window is destroyed
// when it accepts; when it refuses it stays and so does the global.
void release(QPointer<QWidget>& global);

// True when the global holds a window.
inline bool holds(const QPointer<QWidget>& global) { return !global.isNull(); }

struct Openers {
  // "주화면": creates the main screen and returns it unshown (nullptr: none).
  std::function<QWidget*()> hall1;
  // A customer window opened from the menu replaces the one held before: the
  // menu closes the search window (member11) before it calls customer_search;
  // customer_record closes the record window (member1) itself.
  std::function<void()> customer_record;      // "고객자료" on the current row of member1
  std::function<void()> customer_search;      // "ID찾기"
  std::function<void()> course_menu;          // "메뉴표"
  std::function<void()> designer_profile;     // "직원등록"
  std::function<void()> postal_lookup;        // "우편번호"
  std::function<void()> daily_expense;        // "경비지출" (shown again when oexp1 holds it)
  std::function<void()> settlement;           // "결산서"
  std::function<void()> attendance;           // "출퇴근" > "출퇴근"
  std::function<void()> worktime_settlement;  // "출퇴근" > "정산"
  std::function<void()> table_browser;        // "Browse"
  std::function<void()> settings_form;        // "환경설정"
  std::function<void()> bonus_check;          // "보너스 점검" (reads only)
  std::function<void()> card_init;            // "초기화": terminal check of the open main screen
  std::function<void()> card_reread;          // "다시읽기": card read of the open main screen
};

Openers& openers();

}  // namespace velmo

// The main screen `hall1`: the front desk.
//
// The receptionist types a customer number (or a card brings one); the
// screen loads the customer, resumes or opens the visit, and shows its
// waiting and finished order lines, the visit total, the remaining minutes
// and the workstation's designer. Course selection (menu2), the visit
// history (menu3), the designer window (member2), the customer windows and
// checkout are opened from here. The rules live in FrontDesk; this class
// wires them to the controls.
//
// State left in the shared cursors while a customer is loaded (other windows
// read it): member1 on the customer (order id), card on the visit row (order
// workno, no filter), work1 and work2 filtered to the visit's waiting and
// finished lines.
//
// The card terminal side (hall1_card.h) holds the terminal: cardm(),
// hancode() and cardread() are the main screen's terminal methods; the
// card polling runs while the number box has the focus and the terminal is
// enabled; the done button opens checkout (ctmoney).
//
// Beside the number the screen shows the loaded customer's name, so the
// desk sees whom it has loaded; "고객상세정보" does nothing while no customer
// is loaded; and when the number box gets the focus back with a customer
// loaded, its text is selected, so a new number replaces it.
#pragma once

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "customers/member2.h"
#include "frontdesk/desk.h"

namespace velmo {

class CursorGrid;
class Hall1Card;
class menu2;
class menu3;

// The shared cursors and run values the main screen works with.
struct Hall1Tables {
  xbase::Cursor& member1;
  xbase::Cursor& member2;
  xbase::Cursor& card;
  xbase::Cursor& work1;
  xbase::Cursor& work2;
  xbase::Cursor& work3;
  xbase::Cursor& menulist;
  xbase::Cursor* hancode = nullptr;  // the shipped hancode table, for the card terminal
};

// Windows of other parts the main screen opens. Unset ones fall back to the
// main menu's openers (shell/screens.h); the error handler falls back to the
// application object's.
struct Hall1Openers {
  std::function<void()> customer_search;  // "..." and the number frame
  std::function<void()> customer_record;  // on the current row of member1
  std::function<void()> checkout;         // done button
  // The application's error handler for a failed store call; without one
  // the screen shows the failure itself.
  std::function<void(const xbase::Status&, const char* method)> error;
};

class hall1 : public QWidget, public DesignerDesk {
  Q_OBJECT

 public:
  hall1(Hall1Tables tables, QString own_shop, QString cuser, QWidget* parent = nullptr);
  ~hall1() override;

  FrontDesk& desk() { return desk_; }
  Hall1Tables& tables() { return t_; }
  const QString& cuser() const { return cuser_; }
  Hall1Openers openers;

  // Customer load as other parts hand it over: the pending shop ID (or
  // empty) and the number (empty clears the screen).
  void load_customer(const QString& pending_shop, const QString& number);

  // Entry points of course selection.
  void order_course(const Course& course);
  QString designer_name() const { return designer_name_; }

  // DesignerDesk
  void show_designer(const DesignerProfile& profile) override;
  void set_line_designer(int list, const QString& name) override;

  // Buttons, callable from code as from a click.
  void toggle_selection();  // add button
  void toggle_history();    // "방문자료"
  void new_customer();      // "고객신규등록"
  void move_right();
  void move_left();
  void delete_line(Lines which);
  void minute_passed();     // minute timer

  void refresh_lists();
  void show_totals();

  // The card terminal (hall1_card.cpp). cardread() and card_init() are what
  // the menu's "다시읽기" and "초기화" run.
  std::string cardm(std::string_view command, std::string_view data = {});
  std::string hancode(std::string_view cp949_text);
  Q_INVOKABLE void cardread();
  Q_INVOKABLE void card_init();
  Hall1Card& card() { return *card_; }

  // Controls, for the windows that read them and for tests.
  QLineEdit* number_box() const { return number_; }
  QLineEdit* remaining_box() const { return remaining_; }
  QLabel* name_label() const { return name_; }
  QLabel* total_label() const { return total_; }
  QLabel* date1_label() const { return date1_; }
  QLabel* date2_label() const { return date2_; }
  QLabel* bonus_label() const { return bonus_; }
  QLabel* designer_label(int i) const { return designer_[size_t(i)]; }  // 0 name, 1..5 notes
  QLabel* photo_label() const { return photo_; }
  CursorGrid* waiting_grid() const { return waiting_; }
  CursorGrid* finished_grid() const { return finished_; }
  QDateEdit* work_date() const { return date_; }
  QPushButton* button(const char* name) const;
  // Where the course selection (beside the waiting list) and the visit
  // history (beside the finished list) open: the room below the lists, in
  // global coordinates, inside the screen; place_beside_lists() puts a
  // window there, its frame included.
  QRect room_beside(Lines which) const;
  void place_beside_lists(QWidget* window, Lines which) const;
  menu2* selection() const;
  menu3* history() const;
  QTimer* minute_timer() { return &minute_timer_; }

 signals:
  // A window of which only one may exist was opened from here (the
  // application keeps it in its screen global).
  void window_opened(const QString& global, QWidget* window);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void load_designer_panel();
  void enter_number();
  void show_customer_labels(bool loaded);
  void open_designer_window(const QString& mode);
  void report(const xbase::Status& st, const char* method);
  void refuse_past_limit(const QString& menu);
  std::function<void()> record_opener() const;
  void search_customer();
  void start_card_polling();
  void stop_card_polling();

  Hall1Tables t_;
  QString cuser_;
  FrontDesk desk_;
  QString designer_name_;
  QPixmap background_;

  QLineEdit* number_ = nullptr;
  QFrame* number_frame_ = nullptr;
  QLineEdit* remaining_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* name_ = nullptr;  // the loaded customer's name, read-only
  QLabel *date1_ = nullptr, *date2_ = nullptr, *bonus_ = nullptr;
  std::array<QLabel*, 6> designer_{};
  QLabel* photo_ = nullptr;
  CursorGrid* waiting_ = nullptr;
  CursorGrid* finished_ = nullptr;
  QDateEdit* date_ = nullptr;
  QWidget* window_room_ = nullptr;
  QPointer<QWidget> menu2_;
  QPointer<QWidget> menu3_;
  QTimer minute_timer_;
  std::unique_ptr<Hall1Card> card_;
};

}  // namespace velmo

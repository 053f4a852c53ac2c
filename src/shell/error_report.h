// The error report window `service` and its remote support panel.
//
// Shown by the error handlers of the application object and of the database
// check: where the error arose (method, a comma, line), its number and its
// message, and whom to call. One report is open at a time: a new error
// replaces the window held by the screen global `service`, which empties
// itself when the window closes. The window stays on top and does not block:
// the run goes on behind it. "프로그램 종료" ends the run in the orderly way
// (the exit sequence of the application object follows).
//
// "A/S 받기" enlarges the window to the remote support panel: a path box
// (a path put there by the program loses its part up to "marwick\" or
// "dornex\"), a slot 1 to 99 that picks the exchange folder on the support
// server, and "File보내기", "File받기" and "File삭제". A transfer says it is
// done once the whole file has gone or come (a box that closes after 3 s);
// a failed one says "통신실패[" with the number, the step and the line.
// "File삭제" asks first. "구조보기" opens `wmodify` over the table file the
// path box names (a .dbf), editable, or says that no table is chosen.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmo {

class FtpClient;
struct FtpLogin;

class service : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kReportHeight = 215;
  static constexpr int kPanelHeight = 350;
  static constexpr int kDesignedWidth = 520;

  service(const QString& place, int number, const QString& message, const FtpLogin& login,
          QWidget* parent = nullptr);
  ~service() override;

  // The path box as the program fills it (the "..." button): cut as above.
  void set_path(const QString& path);
  QLineEdit* path_box() const { return path_; }
  QSpinBox* slot_box() const { return slot_; }
  QPushButton* button(const char* name) const;
  QLabel* value_label(const char* name) const;
  FtpClient& transfer() { return *ftp_; }
  // The last command given to the transfer ("" before the first).
  const QString& last_command() const { return last_command_; }

  // The buttons' steps.
  void show_panel();
  void send_file();
  void receive_file();
  void delete_file();
  void show_structure();
  void pick_file();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  QLineEdit* path_;
  QSpinBox* slot_;
  std::unique_ptr<FtpClient> ftp_;
  QString last_command_;
  int extra_height_ = 0;  // a message of several lines makes the report taller
};

// Creates the report with the three values, shows it and returns it (it is
// also held in screens().service).
QWidget* show_error_report(const QString& place, int number, const QString& message);

}  // namespace velmo

// The settings window `environments` ("환경설정").
//
// A thin window over SettingsForm: the group list, the explanation label,
// the entry list, the value box and the second address box. Each box writes
// its key when it loses the focus; choosing a card terminal in the entry list
// writes at once; closing the window while a box has the focus leaves that
// box like any other move. The window is centred and stays on top.
#pragma once

#include <QWidget>

#include "settings/form/settings_form.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace velmo {

class environments : public QWidget {
  Q_OBJECT

 public:
  explicit environments(const QString& cuser, QWidget* parent = nullptr);

  SettingsForm& form() { return form_; }
  QListWidget* group_list() const { return groups_; }
  QListWidget* entry_list() const { return entries_; }
  QLineEdit* value_box() const { return value_; }
  QLineEdit* second_box() const { return second_; }
  QLabel* explanation() const { return explanation_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A box being typed in when the window closes is left, and so written:
  // what was typed is not lost.
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_form();

  SettingsForm form_;
  QListWidget* groups_ = nullptr;
  QLabel* explanation_ = nullptr;
  QListWidget* entries_ = nullptr;
  QLineEdit* value_ = nullptr;
  QLineEdit* second_ = nullptr;
  bool filling_ = false;
};

}  // namespace velmo

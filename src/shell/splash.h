// The splash of a normal start.
//
// `splash` shows who gives after-sales support ("A/S" of config.ini), the
// build date of the program (the date of Velmo.exe in the program folder +
// " 판"), the background picture (image/velmo.jpg, else install/velmo.jpg)
// and a small logo that slides in every 30 ms: left until its right edge
// meets the support name label, then up until it is level with it. Then the
// splash hides itself and does what the start asks of it (`when_closed`: the
// main screen, or the database check in mode 1 after errors at start).
//
// Meanwhile it asks the maker's web server for updates (update_check.h); a
// reply that arrives after the splash has hidden itself is handled the same
// way, over the main screen. The hidden window lives on until the program
// closes every window; when it is destroyed it sends the closing notice with
// the shop ID. Nothing the splash does reports an error.
//
// The shell opens the splash through open_splash_stand_in(). Until
// install_splash() is called that is the plain stand-in, which hides itself
// at once from inside the event loop; install_splash() puts the splash
// above in its place for the rest of the process.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace velmo {

class UpdateCheck;

QWidget* open_splash_stand_in(std::function<void()> when_closed);

// From now on open_splash_stand_in() opens the full splash.
void install_splash();

// "Velmora A/S:" + [A/S] Tel when present, then "[" + [A/S] Web + "]" when
// present; trimmed. Empty when neither key is there.
QString support_line();

// "yyyy.mm.dd 판" from the program file's modification date ("" without one).
QString version_text(const QString& program_dir);

struct SplashOptions {
  QUrl server;                        // empty: the maker's web server
  std::function<void()> wait_second;  // empty: one second's sleep
  bool check_updates = true;
};
// The options every splash opened from now on uses (tests set them).
SplashOptions& splash_options();

class splash : public QWidget {
  Q_OBJECT

 public:
  splash(QString program_dir, std::function<void()> when_closed, const SplashOptions& options);
  ~splash() override;

  // Opening steps: labels from [A/S], picture, update request, animation.
  void open();

  QLabel* name_label() const { return name_; }
  QLabel* support_label() const { return support_; }
  QLabel* version_label() const { return version_; }
  QLabel* logo() const { return logo_; }
  bool animating() const { return timer_.isActive(); }
  UpdateCheck* update_check() const { return check_; }

  // One step of the animation (the timer's tick).
  void tick();

 private:
  void end_animation();

  QString program_dir_;
  std::function<void()> when_closed_;
  SplashOptions options_;
  QLabel* picture_;
  QLabel* support_;
  QLabel* name_;
  QLabel* version_;
  QLabel* logo_;
  QTimer timer_;
  UpdateCheck* check_ = nullptr;
  bool ended_ = false;
};

}  // namespace velmo

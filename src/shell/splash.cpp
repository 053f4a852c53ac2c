#include "shell/splash.h"

#include <QTimer>
#include <QWidget>

namespace velmo {

QWidget* open_splash_stand_in(std::function<void()> when_closed) {
  auto* w = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
  w->setObjectName("splash");
  w->setWindowTitle(QStringLiteral("Kestle"));
  w->setProperty("velmo_form", true);  // counts as an open window while hidden
  w->setAttribute(Qt::WA_DeleteOnClose);
  QTimer::singleShot(0, w, [when_closed = std::move(when_closed)] {
    if (when_closed) when_closed();
  });
  return w;
}

}  // namespace velmo

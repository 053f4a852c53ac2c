#include "shell/splash.h"

#include <QTimer>
#include <QWidget>

#include "settings/settings.h"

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

QString support_line() {
  QString line;
  const QString tel = settings::support_tel().trimmed();
  const QString web = settings::support_web().trimmed();
  if (!tel.isEmpty()) line = QStringLiteral("Velmora A/S:") + tel;
  if (!web.isEmpty()) line += QLatin1Char('[') + web + QLatin1Char(']');
  return line.trimmed();
}

}  // namespace velmo

#include "shell/splash.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "common/build_info.h"
#include "common/ui/message.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/update_check.h"

namespace velmo {

namespace {

bool g_full_splash = false;

constexpr int kWidth = 420;
constexpr int kHeight = 270;
constexpr int kLogo = 32;

// The small logo: a disc with the product's initial, painted here so that
// the splash needs no file of its own beside the background picture.
QPixmap logo_picture() {
  QPixmap p(kLogo, kLogo);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0x7a, 0x2e, 0x5c));
  g.setPen(Qt::NoPen);
  g.drawEllipse(1, 1, kLogo - 2, kLogo - 2);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(20);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(0, 0, kLogo, kLogo), Qt::AlignCenter, QStringLiteral("V"));
  return p;
}

}  // namespace

SplashOptions& splash_options() {
  static SplashOptions options;
  return options;
}

void install_splash() { g_full_splash = true; }

QWidget* open_splash_stand_in(std::function<void()> when_closed) {
  if (g_full_splash) {
    main_app* app = oapp();
    auto* w = new splash(app ? app->program_dir() : QDir::currentPath(), std::move(when_closed), splash_options());
    w->open();
    return w;
  }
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

QString version_text(const QString& program_dir) {
  const QDir dir(program_dir);
  // Velmo.exe on Windows; the same program without the ending elsewhere.
  for (const QString& name : {QStringLiteral("Velmo.exe"), QStringLiteral("Velmo")}) {
    const QFileInfo info(dir.filePath(name));
    if (info.isFile()) return info.lastModified().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 판");
  }
  return QString();
}

// ---------------------------------------------------------------------------

splash::splash(QString program_dir, std::function<void()> when_closed, const SplashOptions& options)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      program_dir_(std::move(program_dir)),
      when_closed_(std::move(when_closed)),
      options_(options) {
  setObjectName("splash");
  setWindowTitle(QStringLiteral("Kestle"));  // not shown: the window has no title bar
  setProperty("velmo_form", true);           // counts as an open window while hidden
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);

  picture_ = new QLabel(this);
  picture_->setObjectName("picture");
  picture_->setGeometry(0, 0, kWidth, kHeight);
  picture_->setScaledContents(true);
  picture_->setStyleSheet(QStringLiteral("background: #f4eef2;"));

  auto label = [this](const char* name, const QRect& at, int pixels, bool bold) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setGeometry(at);
    QFont f = l->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    l->setFont(f);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
  };
  support_ = label("support", QRect(16, kHeight - 34, kWidth - 32, 20), 12, false);
  version_ = label("version", QRect(kWidth - 136, 12, 120, 18), 12, false);
  version_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  name_ = label("name", QRect(64, kHeight - 150, kWidth - 80, 34), 22, true);
  name_->setText(QStringLiteral("Brenholt"));

  logo_ = new QLabel(this);
  logo_->setObjectName("logo");
  logo_->setPixmap(logo_picture());
  logo_->resize(kLogo, kLogo);
  // It starts to the right of and below the name label.
  logo_->move(name_->x() + 150, name_->y() + 44);

  timer_.setInterval(30);
  connect(&timer_, &QTimer::timeout, this, &splash::tick);
}

splash::~splash() {
  timer_.stop();
  // The closing notice with the shop ID as stored. When the run is ending no
  // event loop follows, so it is given a moment to leave.
  const main_app* app = oapp();
  const bool ending = app && app->loop_ended();
  QUrl server = options_.server.isEmpty() ? maker_server() : options_.server;
  if (options_.check_updates) send_closing_notice(closing_notice_url(server, settings::shop_id_text()), ending ? 2000 : 0);
}

void splash::open() {
  // The support provider of the installation.
  const QString name = settings::support_name().trimmed();
  if (!name.isEmpty()) name_->setText(name);
  support_->setText(support_line());
  version_->setText(version_text(program_dir_));

  QPixmap background(QDir(program_dir_).filePath(QStringLiteral("image/velmo.jpg")));
  if (background.isNull()) background.load(QDir(program_dir_).filePath(QStringLiteral("install/velmo.jpg")));
  if (!background.isNull()) picture_->setPixmap(background);
  picture_->lower();

  // Centred on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }

  if (options_.check_updates) {
    UpdateCheck::Hooks hooks;
    hooks.ask = [this](const QString& text) {
      Message m;
      m.text = text;
      m.title = maker_web();
      m.buttons = Buttons::ok_cancel;
      m.icon = Icon::information;
      return velmo::ask(m, isVisible() ? this : nullptr) == Answer::ok;
    };
    hooks.open_update_page = [] {
      if (main_app* app = oapp(); app && app->open_url) app->open_url(QUrl(update_list_url()));
    };
    hooks.end_run = [] {
      if (main_app* app = oapp()) {
        app->errorn = 10;
        app->end_loop();
      }
    };
    hooks.wait_second = options_.wait_second ? options_.wait_second : [] { QThread::sleep(1); };
    check_ = new UpdateCheck(options_.server.isEmpty() ? maker_server() : options_.server, std::move(hooks), this);
    check_->start();
  }
  timer_.start();
  // Showing may already run events (other windows react to the new one):
  // everything above is in place first.
  show();
  raise();
}

void splash::tick() {
  if (ended_) return;
  const int stop_x = name_->x() - logo_->width();
  if (logo_->x() > stop_x) logo_->move(logo_->x() - 2, logo_->y());
  if (logo_->x() <= stop_x) logo_->move(logo_->x(), logo_->y() - 1);
  if (logo_->y() <= name_->y()) {
    logo_->move(logo_->x(), name_->y());
    end_animation();
  }
}

void splash::end_animation() {
  if (ended_) return;  // a second ending does nothing
  ended_ = true;
  timer_.stop();
  hide();
  if (when_closed_) when_closed_();
}

}  // namespace velmo

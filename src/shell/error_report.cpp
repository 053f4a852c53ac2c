#include "shell/error_report.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {

namespace {

class service_window : public QDialog {
 public:
  service_window(const QString& place, int number, const QString& message) {
    setObjectName("service");
    setWindowTitle(QStringLiteral("오류가 발견되었습니다."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("프로그램 실행중 오류가 발생하였습니다."));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("Data를 주기적으로 백업받아 놓으면 자료손실을 방지합니다!!")));

    auto* grid = new QGridLayout;
    auto value = [this](const QString& text, const char* name) {
      auto* l = new QLabel(text);
      l->setObjectName(name);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
      return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("발생장소")), 0, 0);
    grid->addWidget(value(place, "place"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("오류번호")), 1, 0);
    grid->addWidget(value(QString::number(number), "number"), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("오류내용")), 2, 0);
    grid->addWidget(value(message, "message"), 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Brenholt에 내용을 문의하십시오.(02-555-0190)")));

    auto* buttons = new QHBoxLayout;
    // The remote support panel and the table view come with the full report.
    auto* support = new QPushButton(QStringLiteral("A/S 받기"));
    support->setEnabled(false);
    auto* structure = new QPushButton(QStringLiteral("구조보기"));
    structure->setEnabled(false);
    auto* quit = new QPushButton(QStringLiteral("프로그램 종료"));
    quit->setObjectName("quit");
    buttons->addWidget(support);
    buttons->addWidget(structure);
    buttons->addStretch();
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    connect(quit, &QPushButton::clicked, this, [this] {
      close();
      if (main_app* app = oapp()) app->end_loop();
    });
    setMinimumWidth(490);
  }
};

}  // namespace

QWidget* show_error_report(const QString& place, int number, const QString& message) {
  QPointer<QWidget>& global = screens().service;
  if (global) {
    QWidget* old = global.data();
    old->close();
    delete old;
  }
  auto* w = new service_window(place, number, message);
  global = w;
  w->show();
  return w;
}

}  // namespace velmo

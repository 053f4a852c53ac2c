/*
 * Wraps one database check in a dialog that turns the check's callbacks into label, bar and report
 * updates. The constructor closes the tables through the caller's hooks and then opens the check;
 * run() does the work on the calling thread, so the dialog handles no input until it returns.
 * Closing leads through done() to reopen_once(), which gives the data back to the program. The
 * flag running_ blocks a second run and an early close; reopened_ keeps the reopening to a single
 * time.
 */
#include "datastore/check/reindex.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "datastore/check/check.h"

namespace velmo {

reindex::reindex(int mode, const QString& program_dir, const QString& cuser, ReindexHooks hooks,
                 QWidget* parent)
    : QDialog(parent), mode_(mode == 1 || mode == 2 ? mode : 0), hooks_(std::move(hooks)) {
  setObjectName("reindex");
  setWindowTitle(QStringLiteral("색인작성"));
  // No close box: the window is left through its buttons or by the end of a run.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  // close() thereby schedules deletion for the event loop, so a caller must not keep a plain
  // pointer past it.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(QStringLiteral("색인작성"));
  heading_->setObjectName("heading");
  QFont f = heading_->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 4);
  heading_->setFont(f);
  layout->addWidget(heading_);
  layout->addWidget(new QLabel(QStringLiteral("모든 자료 파일의 색인을 재작성합니다.")));
  status_ = new QLabel;
  status_->setObjectName("status");
  layout->addWidget(status_);
  bar_ = new QProgressBar;
  bar_->setObjectName("progress");
  bar_->setRange(0, dbcheck::progress_max);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  go_ = new QPushButton(QStringLiteral("진행"));
  go_->setObjectName("go");
  cancel_ = new QPushButton(QStringLiteral("취소"));
  cancel_->setObjectName("cancel");
  // Enter falls to 취소 unless another button has the focus, so a stray key does not start a run.
  cancel_->setDefault(true);
  buttons->addWidget(go_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(go_, &QPushButton::clicked, this, [this] { run(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
  resize(420, sizeHint().height());

  // These callbacks hold a bare `this`. That works because check_ is a member: it is destroyed
  // before the base class deletes the child widgets that the callbacks paint.
  dbcheck::Hooks h;
  h.progress = [this](int units) {
    bar_->setValue(units);
    // Painted at once; no other event runs while the check holds the tables.
    bar_->repaint();
  };
  h.heading = [this](const std::string& text) {
    heading_->setText(QString::fromStdString(text));
    heading_->repaint();
  };
  h.report = [this](const dbcheck::Problem& p) {
    if (hooks_.report)
      hooks_.report(QString::fromStdString(p.place) + QLatin1Char(',') + QString::number(p.line), p.number,
                    QString::fromStdString(p.message));
  };
  check_ = std::make_unique<dbcheck::Check>(program_dir.toStdString(), cuser.toStdString(), std::move(h));

  // Opening: minimal menu bar, every table closed, then the folders.
  if (hooks_.install_minimal_menu) hooks_.install_minimal_menu();
  if (hooks_.close_tables) hooks_.close_tables();
  check_->open();
  status_->setText(QStringLiteral("checking up on database files ...."));
  bar_->setValue(0);
}

// Covers a window destroyed without passing through done(); after a normal close this does
// nothing.
reindex::~reindex() { reopen_once(); }

int reindex::progress() const { return bar_->value(); }

void reindex::run() {
  if (running_) return;
  running_ = true;
  go_->setEnabled(false);
  cancel_->setEnabled(false);
  check_->run();
  // A refused run changed nothing, so it gets no summary.
  if (hooks_.summary && check_->needs_attention() && !check_->refused())
    hooks_.summary(QString::fromStdString(check_->summary_text()));
  // Must be cleared before close(): done() returns at once while it is set, and the window would
  // stay open.
  running_ = false;
  close();
}

void reindex::done(int result) {
  if (running_) return;  // the run closes the window when it ends
  QDialog::done(result);
  reopen_once();
}

void reindex::reopen_once() {
  if (reopened_) return;
  // Set before the hooks run, so that a hook which closes or destroys this window does not start
  // the reopening again. Rows marked deleted are hidden first, before the caller opens its tables.
  reopened_ = true;
  if (check_) check_->close();  // rows marked deleted are hidden again
  if (hooks_.reopen) hooks_.reopen();
}

void reindex::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    if (hooks_.help) hooks_.help(2630);
    return;
  }
  // Swallows the remaining keys during a run, Escape included, which QDialog would take as a
  // reject.
  if (running_) return;
  QDialog::keyPressEvent(event);
}

reindex* open_reindex(int mode, const QString& program_dir, const QString& cuser, ReindexHooks hooks,
                      QWidget* parent) {
  auto* w = new reindex(mode, program_dir, cuser, std::move(hooks), parent);
  w->show();
  if (QScreen* screen = w->screen()) w->move(screen->availableGeometry().center() - w->rect().center());
  if (w->mode() == 0) return w;
  // run() ends in close(), which merely queues the deletion. The guarded pointer tells whether the
  // window still exists; if so it is deleted here, so it is gone before the caller continues, even
  // when no event loop is running yet.
  QPointer<reindex> guard(w);
  w->run();
  if (guard) {
    guard->close();
    delete guard.data();
  }
  return nullptr;
}

}  // namespace velmo

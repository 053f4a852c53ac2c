/*
 * Moves a window to its saved corner when enough of it would be visible there, centres it
 * otherwise, and saves the corner when the window hides. keep_window_place() joins the two halves:
 * it places the window once and can then attach a filter object that calls remember_window(). Only
 * the corner is stored, not the size, so the window needs its size before it is placed.
 */
#include "window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmo {
namespace {

// At least this much of the window's frame must lie on a screen.
constexpr int kVisibleMargin = 40;

// The overlap must reach 40 pixels both ways on one screen; pieces on two screens are not added
// up. On an area 1920 wide starting at 0, a wide frame with its left edge at 1890 overlaps by 30
// and is refused; at 1870 it overlaps by 50 and passes if its height does too.
bool shown_on_some_screen(const QRect& frame) {
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->availableGeometry().intersected(frame);
    if (common.width() >= kVisibleMargin && common.height() >= kVisibleMargin) return true;
  }
  return false;
}

void centre(QWidget* w) {
  const QSize size = w->frameGeometry().size();
  QRect area;
  if (const QWidget* parent = w->parentWidget(); parent && parent->isVisible()) {
    area = parent->window()->frameGeometry();
  } else if (const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isEmpty()) return;
  w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

class PlaceKeeper : public QObject {
 public:
  PlaceKeeper(QWidget* window, QString cuser, QString key, settings::ConfigRows& rows)
      : QObject(window), window_(window), cuser_(std::move(cuser)), key_(std::move(key)), rows_(rows) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Hide && !window_->isMinimized()) {
      remember_window(window_, cuser_, key_, rows_);
    }
    // False lets the event go on to the window.
    return false;
  }

 private:
  QWidget* window_;
  QString cuser_;
  QString key_;
  settings::ConfigRows& rows_;
};

}  // namespace

bool place_window(QWidget* window, const QString& cuser, const QString& key, settings::ConfigRows& rows) {
  const std::optional<settings::WindowPosition> at = rows.window_position(cuser, key);
  if (at) {
    const QRect frame(QPoint(at->left, at->top), window->frameGeometry().size());
    if (shown_on_some_screen(frame)) {
      window->move(frame.topLeft());
      return true;
    }
  }
  centre(window);
  return false;
}

bool remember_window(const QWidget* window, const QString& cuser, const QString& key, settings::ConfigRows& rows) {
  const QPoint p = window->pos();
  return rows.set_window_position(cuser, key, {p.x(), p.y()});
}

void keep_window_place(QWidget* window, const QString& cuser, const QString& key, bool write_on_close,
                       settings::ConfigRows& rows) {
  place_window(window, cuser, key, rows);
  // The keeper is a child of the window, so Qt deletes it along with the window.
  if (write_on_close) window->installEventFilter(new PlaceKeeper(window, cuser, key, rows));
}

}  // namespace velmo

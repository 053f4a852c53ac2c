/*
 * Builds the grid of category buttons and fits each caption to its button. The full name is kept
 * as a property on the button, so category_name does not depend on how the caption was shrunk or
 * broken.
 */
#include "servicemenu/category_buttons.h"

#include <QFontMetrics>
#include <QStringList>

#include "settings/settings.h"

namespace velmo {

QGridLayout* make_category_buttons(QWidget* owner, std::array<QPushButton*, 10>& buttons, int min_width,
                                   const std::function<void(int)>& chosen) {
  auto* cats = new QGridLayout;
  cats->setSpacing(4);
  for (int d = 0; d < 10; ++d) {
    auto* b = new QPushButton(owner);
    b->setObjectName(QStringLiteral("category%1").arg(d));
    b->setMinimumSize(min_width, 38);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    buttons[size_t(d)] = b;
    // Five to a row: digit 7 stands in row 1, column 2, counted from 0.
    cats->addWidget(b, d / 5, d % 5);
    QObject::connect(b, &QPushButton::clicked, owner, [chosen, d] { chosen(d); });
    // Needs the minimum size set above, which is the width the caption is fitted to.
    set_category_caption(b, settings::course_category(d));
  }
  return cats;
}

namespace {

constexpr const char* kName = "category_name";

// The name on two lines: after the "/" or blank nearest the middle, else in
// the middle.
QString two_lines(const QString& name) {
  // Both ends are left out, so a break never falls at the first or last character. In "AB CD/EF"
  // the middle is 4; the "/" at 5 is nearer than the blank at 2, giving "AB CD/" and "EF".
  int best = -1;
  for (int i = 1; i + 1 < name.size(); ++i)
    if ((name[i] == u'/' || name[i] == u' ') && (best < 0 || qAbs(i - name.size() / 2) < qAbs(best - name.size() / 2)))
      best = i;
  if (best < 0) return name.left(name.size() / 2) + u'\n' + name.mid(name.size() / 2);
  const int cut = name[best] == u'/' ? best + 1 : best;
  return name.left(cut).trimmed() + u'\n' + name.mid(cut).trimmed();
}

int widest_line(const QFontMetrics& m, const QString& text) {
  int w = 0;
  for (const QString& line : text.split(u'\n')) w = qMax(w, m.horizontalAdvance(line));
  return w;
}

}  // namespace

void set_category_caption(QPushButton* b, const QString& name) {
  b->setProperty(kName, name);
  b->setToolTip(name);
  // Starts from the parent's font, since an earlier long name may have shrunk the button's own.
  QFont f = b->parentWidget() ? b->parentWidget()->font() : b->font();
  const int room = b->minimumWidth() - 10;  // the width the button always has
  QString text = name;
  // Smaller first, down to 8 points; then two lines, again down to 7.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) text = two_lines(name);
    // The size carries over between passes: from 10 points it tries 10, 9, 8 on one line, then 8
    // and 7 on two.
    for (int size = f.pointSize(); size >= (pass == 0 ? 8 : 7); --size) {
      f.setPointSize(size);
      if (widest_line(QFontMetrics(f), text) <= room) {
        b->setFont(f);
        b->setText(text);
        return;
      }
    }
  }
  // Nothing fitted, so the two-line text is set at the last size tried.
  b->setFont(f);
  b->setText(text);
}

QString category_name(const QPushButton* b) { return b->property(kName).toString(); }

}  // namespace velmo

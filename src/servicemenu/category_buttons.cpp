#include "servicemenu/category_buttons.h"

#include "settings/settings.h"

namespace velmo {

QGridLayout* make_category_buttons(QWidget* owner, std::array<QPushButton*, 10>& buttons, int min_width,
                                   const std::function<void(int)>& chosen) {
  auto* cats = new QGridLayout;
  cats->setSpacing(4);
  for (int d = 0; d < 10; ++d) {
    auto* b = new QPushButton(settings::course_category(d), owner);
    b->setObjectName(QStringLiteral("category%1").arg(d));
    b->setMinimumSize(min_width, 30);
    b->setFocusPolicy(Qt::NoFocus);
    buttons[size_t(d)] = b;
    cats->addWidget(b, d / 5, d % 5);
    QObject::connect(b, &QPushButton::clicked, owner, [chosen, d] { chosen(d); });
  }
  return cats;
}

}  // namespace velmo

// The ten course-category buttons that the course menu editor and the course
// selection show above their grids: captions from the [CourseMenu] names,
// two rows of five, named "category0" to "category9", never taking the focus.
#pragma once

#include <QGridLayout>
#include <QPushButton>
#include <array>
#include <functional>

namespace velmo {

// Fills `buttons` with new buttons owned by `owner`, each calling
// `chosen(digit)` when clicked, and returns the grid that lays them out.
QGridLayout* make_category_buttons(QWidget* owner, std::array<QPushButton*, 10>& buttons, int min_width,
                                   const std::function<void(int)>& chosen);

// Gives a category button its name. A name wider than the button is shown
// smaller and, when that is not enough, on two lines (broken after a "/" or
// a blank where there is one); the full name is always the tool tip and is
// what category_name() returns.
void set_category_caption(QPushButton* button, const QString& name);
QString category_name(const QPushButton* button);

}  // namespace velmo

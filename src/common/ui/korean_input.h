// Boxes in which the keyboard switches to Korean input.
//
// Names and addresses are typed in Hangul; the desk should not have to
// press the Han/Eng key each time it moves into such a box. A box marked
// here switches the workstation's input method to Hangul whenever it gets
// the focus (the Windows input method context of its window). Where the
// platform offers no such switch (the POSIX side) the box only carries the
// property "korean_input" = true for whoever wants to know.
#pragma once

class QWidget;

namespace velmo {

// Marks `box` and switches to Korean input each time it gets the focus.
void keep_korean_input(QWidget* box);

// The platform's switch (one small seam, a POSIX and a Windows side).
void switch_to_korean_input(QWidget* box);

}  // namespace velmo

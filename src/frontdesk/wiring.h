// Hooks the front-desk windows into the application: the main screen's
// opener (over the application object's shared cursors, shop ID and
// workstation ID), the menu entries "메뉴표" (course menu editor) and
// "직원등록" (designer profiles), and the screen globals of the windows the
// main screen opens. The program calls install_front_desk() once at start.
#pragma once

namespace velmo {

void install_front_desk();

}  // namespace velmo

// Hooks the front-desk windows into the application: the main screen's
// opener (over the application object's shared cursors, shop ID and
// workstation ID) and the menu entries "메뉴표" (course menu editor) and
// "직원등록" (designer profiles). The program calls install_front_desk() once
// at start, before the main menu bar is used. The main screen keeps the
// windows it opens itself (menu2, menu3, member2, ctm) in their screen
// globals and reports refused writes through the application's error handler.
#pragma once

namespace velmo {

void install_front_desk();

}  // namespace velmo

// The Windows call behind korean_input_windows.cpp, without Qt: the input
// method context of a window put into Hangul conversion mode.
#pragma once

namespace velmo::windows {

// `hwnd` is the window's HWND. False when the window has no input method
// context or the mode could not be set.
bool switch_to_hangul(void* hwnd);

}  // namespace velmo::windows

// Windows that open where they were last closed on this workstation.
//
// A window with a position row (settings table `config`, kind "y", keyed by
// workstation ID and window key) opens with its top-left corner at the
// remembered left and top edges; without a row it opens centred on the
// screen (or over its parent). A remembered place that no screen shows any
// more (a monitor was removed, a laptop left its dock) is not used: the
// window opens centred instead of out of reach. When the window hides for
// good (closing, not minimising) its place is written back.
//
// The rows themselves go through velmo::settings::ConfigRows, so this works
// over the table as well as over the memory rows of a test.
#pragma once

#include <QString>

#include "settings/config_rows.h"

class QWidget;

namespace velmo {

// Moves `window` to its remembered place, or centres it. Returns true when a
// remembered place was used.
bool place_window(QWidget* window, const QString& cuser, const QString& key,
                  settings::ConfigRows& rows = settings::config_rows());

// Writes the window's current place into its row.
bool remember_window(const QWidget* window, const QString& cuser, const QString& key,
                     settings::ConfigRows& rows = settings::config_rows());

// Both: places the window now and, when `write_on_close`, remembers its
// place each time it closes (the checkout window reads its row but never
// writes one: pass false). The rows must outlive the window.
void keep_window_place(QWidget* window, const QString& cuser, const QString& key, bool write_on_close = true,
                       settings::ConfigRows& rows = settings::config_rows());

}  // namespace velmo

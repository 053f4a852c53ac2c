// The help window: pages shipped in the program folder's help/ folder, one
// per topic number ("help/0.html" is the general page, "help/2630.html" the
// database check). One help window at a time; asking for another topic
// shows it in the same window.
#pragma once

#include <QString>

class QWidget;

namespace velmo {

// Shows `topic`; a topic without its page shows the general page.
QWidget* show_help(const QString& program_dir, int topic, QWidget* parent = nullptr);

// The file of a topic, or of topic 0 when it has none; empty when neither exists.
QString help_file(const QString& program_dir, int topic);

}  // namespace velmo

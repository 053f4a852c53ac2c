// The maker's addresses, fixed when the programs are built.
//
// They are build settings (VELMO_MAKER_WEB, VELMO_MAKER_HOME and
// VELMO_UPDATE_LIST_URL in the top CMakeLists.txt), never literals in the
// code: the web address titles the main window and many messages, the home
// page is opened from the menu, the update list is fetched at start-up.
#pragma once

#include <QString>

namespace velmo {

QString maker_web();        // "www.velmora.example" unless the build says otherwise
QString maker_home();       // the maker's home page, a full URL
QString update_list_url();  // the page listing the updates, a full URL

// "Velmora" + "[" + maker_web() + "]" + "02-555-0190": the main window's
// caption at start.
QString main_caption();

}  // namespace velmo

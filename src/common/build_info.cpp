/*
 * Hands out the build's address settings as QStrings and stops the build when one is undefined.
 * Each setting must be a quoted string literal, because QStringLiteral works at compile time.
 */
#include "build_info.h"

#ifndef VELMO_MAKER_WEB
#error "VELMO_MAKER_WEB must be defined by the build"
#endif
#ifndef VELMO_MAKER_HOME
#error "VELMO_MAKER_HOME must be defined by the build"
#endif
#ifndef VELMO_UPDATE_LIST_URL
#error "VELMO_UPDATE_LIST_URL must be defined by the build"
#endif

namespace velmo {

QString maker_web() { return QStringLiteral(VELMO_MAKER_WEB); }
QString maker_home() { return QStringLiteral(VELMO_MAKER_HOME); }
QString update_list_url() { return QStringLiteral(VELMO_UPDATE_LIST_URL); }

QString main_caption() { return QStringLiteral("Velmora[") + maker_web() + QStringLiteral("]02-555-0190"); }

}  // namespace velmo

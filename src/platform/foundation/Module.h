#pragma once

#include <QString>

namespace platform {

// The platform's parts that are built as modules of their own (src/modules) and loaded when
// first used: Qt WebEngine and Qt Multimedia bring large libraries, which a first window has
// no use for.
//
// Returns the module's entry point `entry` (a function the module exports); null, with
// `error` set, if the module cannot be loaded. A module is loaded only from where it is
// installed beside the program or, for a program of the build tree, from the build, and
// stays loaded for the rest of the program.
void* loadModuleEntry(const QString& name, const char* entry, QString* error);

}  // namespace platform

#pragma once

#include <QString>

namespace platform {

// What the app bundle tells about itself.
struct Bundle {
    static QString shortVersionString();  // "CFBundleShortVersionString"
    static QString identifier();  // also the desktop entry's and the metadata's id
};

}  // namespace platform

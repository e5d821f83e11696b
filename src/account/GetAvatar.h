#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace account {

// The forum's avatar picture of a user. Blocks for up to two downloads, so it never runs on
// the main thread; it keeps no state and caches nothing.
class GetAvatar {
public:
    // The user's avatar for the size word ("big", "middle"), else the forum's "noavatar"
    // picture of that size, else a null image.
    QImage getImageWithUID(const std::optional<QString>& uid, const QString& size) const;

    // "000/00/00/05_avatar_" for the uid "5": the uid left-padded with "0" to nine characters,
    // cut 3/2/2/2. Empty for a uid that is absent or not 1 to 6 UTF-16 units long.
    static QString uidPath(const std::optional<QString>& uid);
    // The forum paths of the avatar (empty when the uid has no path) and of the fallback.
    static QString avatarPath(const std::optional<QString>& uid, const QString& size);
    static QString fallbackPath(const QString& size);
};

}  // namespace account

/*
 * Fetches a user's forum avatar. uidPath turns the uid into the forum's directory path, avatarPath
 * adds the size, and loadImage fetches it with a blocking GET; getImageWithUID falls back to the
 * noavatar picture of the same size.
 */
#include "account/GetAvatar.h"

#include <QUrl>

#include "account/AccountClient.h"

namespace account {

namespace {

// A transport failure gives a null image, which getImageWithUID treats as a missing avatar.
QImage loadImage(const QString& path) {
    const platform::UrlResponse response = loadSynchronously(QUrl(forumServerRoot() + path));
    if (!response.transportOk) return {};
    // Whatever decodes as a picture counts; a forum error page does not.
    return QImage::fromData(response.body);
}

}  // namespace

QString GetAvatar::uidPath(const std::optional<QString>& uid) {
    const qsizetype n = uid ? uid->size() : 0;
    // An absent or empty uid, or one of seven or more units, gives no path, so only the fallback
    // is loaded.
    if (n < 1 || n > 6) return {};
    // For example, the uid "12345" pads to "000012345" and is cut into "000/01/23/45_avatar_".
    const QString padded = uid->rightJustified(9, QLatin1Char('0'));
    return padded.mid(0, 3) + QLatin1Char('/') + padded.mid(3, 2) + QLatin1Char('/') +
           padded.mid(5, 2) + QLatin1Char('/') + padded.mid(7, 2) + QStringLiteral("_avatar_");
}

QString GetAvatar::avatarPath(const std::optional<QString>& uid, const QString& size) {
    const QString path = uidPath(uid);
    if (path.isEmpty()) return {};
    return QStringLiteral("/forum/uc_server/data/avatar/") + path + size + QStringLiteral(".jpg");
}

QString GetAvatar::fallbackPath(const QString& size) {
    return QStringLiteral("/forum/uc_server/images/noavatar_") + size + QStringLiteral(".gif");
}

QImage GetAvatar::getImageWithUID(const std::optional<QString>& uid, const QString& size) const {
    const QString path = avatarPath(uid, size);
    if (!path.isEmpty()) {
        QImage image = loadImage(path);
        if (!image.isNull()) return image;
    }
    // If the fallback also fails to load or decode, its null image is returned.
    return loadImage(fallbackPath(size));
}

}  // namespace account

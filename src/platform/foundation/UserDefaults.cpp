/*
 * Keeps the app's defaults in one QSettings INI store that reload() opens at the config location,
 * and every accessor reads or writes that store. synchronize() writes pending changes after making
 * the folder, and removePersistentDomain() empties the store and deletes its file.
 */
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {
QString defaultsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/talvor/defaults.ini");
}
}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults d;
    return d;
}

UserDefaults::UserDefaults() { reload(); }

void UserDefaults::reload() {
    // The store is rebuilt from defaultsPath() on each call, so a changed XDG location takes
    // effect here.
    m_store = std::make_unique<QSettings>(defaultsPath(), QSettings::IniFormat);
}

QString UserDefaults::filePath() const { return m_store->fileName(); }

QVariant UserDefaults::objectForKey(const QString& key) const { return m_store->value(key); }

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = m_store->value(key);
    // A missing value gives a null QString, not an empty one.
    return v.isValid() ? v.toString() : QString();
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    // An invalid QVariant removes the key rather than storing an empty value.
    if (!value.isValid()) {
        m_store->remove(key);
        return;
    }
    m_store->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key) { m_store->remove(key); }

bool UserDefaults::synchronize() {
    // The folder is made first so that a first write has somewhere to go.
    QDir().mkpath(QFileInfo(m_store->fileName()).absolutePath());
    m_store->sync();
    return m_store->status() == QSettings::NoError;
}

void UserDefaults::removePersistentDomain() {
    // The store is cleared and synced before the file is deleted, so it holds no values that a
    // later sync would write back.
    m_store->clear();
    m_store->sync();
    QFile::remove(m_store->fileName());
}

}  // namespace platform

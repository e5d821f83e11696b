#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace platform {

// The app's user defaults: one INI file under $XDG_CONFIG_HOME/talvor/.
class UserDefaults {
public:
    static UserDefaults& standard();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;  // null when missing
    void setObject(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);
    bool synchronize();
    // Removes every value of the app's domain and the file behind it.
    void removePersistentDomain();

    QString filePath() const;
    // Re-reads the location (tests call this after changing XDG paths or test mode).
    void reload();

private:
    UserDefaults();
    std::unique_ptr<QSettings> m_store;
};

}  // namespace platform

#pragma once

#include <QString>
#include <optional>

namespace platform {

// The secure credential store: the Secret Service, under the service "talvor" (in test
// mode, one service per test program).
// Calls block until the store answers. Where no store answers, nothing is stored and
// reads return nothing; there is deliberately no fallback to a plain file.
class Keychain {
public:
    static bool setPassword(const QString& key, const QString& value);
    static std::optional<QString> password(const QString& key);
    static bool remove(const QString& key);
    static QString service();
};

}  // namespace platform

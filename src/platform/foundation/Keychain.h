#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace platform {

// The secure credential store: the Secret Service, under the service "talvor" (in test
// mode, one service per test program).
// Where no store answers, nothing is stored and reads return nothing; there is deliberately
// no fallback to a plain file.
//
// The store may put an unlock or create prompt in front of the user for as long as a minute,
// so the UI uses the asynchronous calls: they return at once and answer on the main thread,
// to `context` while it lives. The blocking calls run a local event loop until the answer
// and are for tools and tests only.
class Keychain {
public:
    static void setPasswordAsync(const QString& key, const QString& value, QObject* context,
                                 std::function<void(bool stored)> done);
    static void passwordAsync(const QString& key, QObject* context,
                              std::function<void(std::optional<QString>)> done);
    static void removeAsync(const QString& key, QObject* context,
                            std::function<void(bool removed)> done);

    static bool setPassword(const QString& key, const QString& value);
    static std::optional<QString> password(const QString& key);
    static bool remove(const QString& key);
    static QString service();

    // How long a call waits for the store before it counts as refused (tests shorten it).
    static void setWaitMilliseconds(int ms);
};

}  // namespace platform

#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The stored login values: "logged", "uid", "username" and "phoneNumber" in the user
// defaults, the password in the secure credential store under "password".
namespace account::store {

inline constexpr const char* kLogged = "logged";
inline constexpr const char* kUid = "uid";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kPhoneNumber = "phoneNumber";
inline constexpr const char* kPasswordItem = "password";

// What the user is told when the secure store refuses the password.
inline const QString kPasswordNotStoredText = QStringLiteral("无法保存密码，下次启动需要重新登录");

// The login session the stored values belong to; a sign-out ends it. An answer that comes
// after the session it was asked in has ended writes no stored value. Main thread only.
quint64 session();
void endSession();
// Whether the session `asked` is still the one going on.
bool sessionGoesOn(quint64 asked);

// "logged" holds exactly "true".
bool isLogged();
QString uid();          // null when missing
QString username();     // null when missing
QString phoneNumber();  // null when missing
// The number the registration verified, for the profile request; flushed at once. `asked`
// is the session the verifying request was sent in: after it has ended nothing is stored, and
// false says so.
bool storePhoneNumber(quint64 asked, const QString& phoneNumber);
// Blocks until the store answers (up to a minute behind a keyring prompt): tests and tools
// only. Screens use passwordAsync.
std::optional<QString> password();  // nothing when missing or no store answers
// Reads the password without blocking; `done` gets it (nothing when missing or refused) on
// the main thread, unless `context` is gone by then.
void passwordAsync(QObject* context, std::function<void(std::optional<QString>)> done);

// A login the account service accepted. "uid" and "username" (removed when `username` is
// nothing) are stored at once; the password goes to the secure store without waiting for it
// (the keyring may be prompting). Once the store has taken it, "logged" becomes "true"; when
// the store refuses (prompt cancelled, no Secret Service, locked collection) "logged" is
// removed, so no later start tries a password that is not there, and the user is told once
// with the toast kPasswordNotStoredText. The session goes on either way: the caller does not
// wait. The defaults are flushed after each step. An answer after a sign-out changes
// nothing and calls nobody.
//
// `asked` is the session the request that brought these values was sent in (session() when
// it was sent): values that arrive after that session has ended are not stored at all.
//
// Callers that only store call storeLogin(asked, uid, name, password). One that must know
// the outcome passes `done`, called once with whether the password was stored, on the main
// thread, unless `context` is gone by then; the toast has been shown already.
void storeLogin(quint64 asked, const QString& uid, const std::optional<QString>& username,
                const QString& password, QObject* context = nullptr,
                std::function<void(bool stored)> done = {});
// The password alone, as after a password change, with storeLogin's handling of the answer:
// "logged" only once the store has taken it, removed and the user told when it refuses.
void storePassword(quint64 asked, const QString& password, QObject* context = nullptr,
                   std::function<void(bool stored)> done = {});

}  // namespace account::store

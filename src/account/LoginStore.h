#pragma once

#include <QString>
#include <optional>

// The stored login values: "logged", "uid", "username" and "phoneNumber" in the user
// defaults, the password in the secure credential store under "password".
namespace account::store {

inline constexpr const char* kLogged = "logged";
inline constexpr const char* kUid = "uid";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kPhoneNumber = "phoneNumber";
inline constexpr const char* kPasswordItem = "password";

// "logged" holds exactly "true".
bool isLogged();
QString uid();                      // null when missing
QString username();                 // null when missing
QString phoneNumber();              // null when missing
// The number the registration verified, for the profile request; flushed at once.
void storePhoneNumber(const QString& phoneNumber);
std::optional<QString> password();  // nothing when missing or no store answers

// A login the account service accepted: "logged", "uid" and "username" (removed when
// `username` is nothing), then the password, then a flush of the defaults.
void storeLogin(const QString& uid, const std::optional<QString>& username,
                const QString& password);

}  // namespace account::store

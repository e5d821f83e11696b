#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The tester's command channel as data: command texts, reply reading and the texts shown.
namespace ipctester {

// The awaited-reply types.
enum ReplyType : qint64 {
    kReplyLogin = 0,
    kReplyInfo = 1,
    kReplySubStream = 2,
    kReplyMainStream = 3,
    kReplyStartVC = 4,
    kReplyStopVC = 5
};

// A network whose name holds this (case-sensitive, anywhere) is the tester's.
inline constexpr const char* kTesterNetworkMarker = "KVT-IPCTEST";
bool isTesterNetwork(const std::optional<QString>& ssid);

// "User=%@/Password=%@", both as typed.
QString loginCommand(const QString& user, const QString& password);

// The tester's login reply, matched by containment in this order; the first match wins.
enum class LoginOutcome { LoggedIn, SystemError, BadCredentials, BadFormat, NoCamera, Unknown };
LoginOutcome loginOutcome(const std::optional<QString>& reply);
// The alert of an outcome; empty for LoggedIn and Unknown, which show nothing.
QString loginAlertText(LoginOutcome outcome);

// Strict UTF-8: none for bytes that are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// Cuts `leading` characters and 3 trailing ones (UTF-16 units) off the decoded reply, trims
// control and format characters from both ends and parses the rest as a JSON object. None when
// the bytes are not UTF-8, the text is too short (leading + 3 units or fewer), the JSON does not
// parse or its top level is not an object.
inline constexpr int kInfoLeading = 13;
inline constexpr int kStreamLeading = 15;
inline constexpr int kTrailing = 3;
std::optional<QJsonObject> cutEnvelope(const QByteArray& bytes, int leading);

// Control (Cc) and format (Cf) characters off both ends.
QString trimControlAndFormat(const QString& text);

// A value's text form after its caption: a text unchanged, a number in decimal, "(null)" for
// a missing key; other JSON values by their JSON text.
QString valueText(const QJsonObject& object, const QString& key);

struct DeviceField {
    const char* key;
    const char* caption;  // UTF-8, with the full-width colon
};
// The nine device-data fields, in the order they are filled.
const QList<DeviceField>& deviceFields();

// The stream address under "Url", when it is a text that makes an rtsp, rtsps, http or https
// URL with a host; anything else is no address.
std::optional<QString> streamUrl(const QJsonObject& object);

// Of the interfaces in order, the last one decides: its network's name, or none when it has
// no network. No interface at all keeps `previous`.
struct InterfaceSsid {
    QString interface;
    std::optional<QString> ssid;
};
std::optional<QString> decideSsid(const QList<InterfaceSsid>& interfaces,
                                  const std::optional<QString>& previous);

}  // namespace ipctester

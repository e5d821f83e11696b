/*
 * Builds the tester's login command, maps a login reply to an outcome and its alert text, and
 * turns a device reply into a JSON object. Reply bytes pass through decodeUtf8, then cutEnvelope
 * strips a fixed-length frame and uses trimControlAndFormat before parsing. valueText and
 * deviceFields render the parsed object's fields, and streamUrl takes a stream address from it.
 * isTesterNetwork and decideSsid judge the current network from interface data. The functions keep
 * no state apart from the constant device-field list.
 */
#include "ipctester/TesterProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>
#include <QVariant>

namespace ipctester {

bool isTesterNetwork(const std::optional<QString>& ssid) {
    // No network name at all is never the tester's network.
    return ssid && ssid->contains(QLatin1String(kTesterNetworkMarker), Qt::CaseSensitive);
}

QString loginCommand(const QString& user, const QString& password) {
    return QStringLiteral("User=") + user + QStringLiteral("/Password=") + password;
}

// Codes are tried in table order against the whole reply, so a reply holding both "Ok" and "-201"
// counts as LoggedIn. For example, "Ret=-202" fails the first three codes and gives BadFormat. No
// reply, or a reply with none of the codes, gives Unknown.
LoginOutcome loginOutcome(const std::optional<QString>& reply) {
    if (!reply) return LoginOutcome::Unknown;
    const struct {
        const char* code;
        LoginOutcome outcome;
    } order[] = {{"Ok", LoginOutcome::LoggedIn},
                 {"-11", LoginOutcome::SystemError},
                 {"-201", LoginOutcome::BadCredentials},
                 {"-202", LoginOutcome::BadFormat},
                 {"-301", LoginOutcome::NoCamera}};
    for (const auto& o : order)
        if (reply->contains(QLatin1String(o.code))) return o.outcome;
    return LoginOutcome::Unknown;
}

// LoggedIn and Unknown fall through to an empty string, which the caller shows as no alert.
QString loginAlertText(LoginOutcome outcome) {
    switch (outcome) {
        case LoginOutcome::SystemError:
            return QStringLiteral("系统内部错误！");
        case LoginOutcome::BadCredentials:
            return QStringLiteral("账户或密码错误！");
        case LoginOutcome::BadFormat:
            return QStringLiteral("格式错误，无法解析账户或密码！");
        case LoginOutcome::NoCamera:
            return QStringLiteral("搜索不到IPC！");
        case LoginOutcome::LoggedIn:
        case LoginOutcome::Unknown:
            break;
    }
    return {};
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // The decoder lets a cut sequence at the very end pass; the round trip catches it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes) return std::nullopt;
    return text;
}

namespace {
bool isControlOrFormat(char32_t c) {
    const auto cat = QChar::category(c);
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}
}  // namespace

// Surrogate pairs are joined before their category is checked, so a format character outside the
// basic plane is trimmed as one unit. A lone surrogate is judged on its own, and since it is
// neither Cc nor Cf, it stops the trim.
QString trimControlAndFormat(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end) {
        char32_t c = text.at(begin).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text.at(begin + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
            width = 2;
        }
        if (!isControlOrFormat(c)) break;
        begin += width;
    }
    while (end > begin) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        // The check end - 2 >= begin keeps the pair from reaching into units the front loop has
        // already removed.
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!isControlOrFormat(c)) break;
        end -= width;
    }
    return text.mid(begin, end - begin);
}

std::optional<QJsonObject> cutEnvelope(const QByteArray& bytes, int leading) {
    const auto text = decodeUtf8(bytes);
    if (!text) return std::nullopt;
    const qsizetype n = text->size();
    // With kInfoLeading 13, a 20-unit text keeps units 13 to 16 (mid(13, 4)). A 16-unit text has
    // 16 <= 16 and gives none.
    if (n <= leading + kTrailing) return std::nullopt;
    const QString inner = trimControlAndFormat(text->mid(leading, n - kTrailing - leading));
    QJsonParseError error;
    // The trimmed text is encoded back to UTF-8 because the JSON parser takes bytes.
    const QJsonDocument doc = QJsonDocument::fromJson(inner.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QString valueText(const QJsonObject& object, const QString& key) {
    // A missing key gives "(null)", while a JSON null value gives "null".
    if (!object.contains(key)) return QStringLiteral("(null)");
    const QJsonValue v = object.value(key);
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double: {
            // Whole numbers in plain digits: a serial number must not turn into "1e+15".
            if (v.toVariant().typeId() == QMetaType::LongLong)
                return QString::number(v.toInteger());
            const double d = v.toDouble();
            // The C locale keeps a dot as the decimal point whatever the user's locale, and the
            // shortest form prints 0.1 as "0.1".
            return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("(null)");
}

const QList<DeviceField>& deviceFields() {
    // The list is built once, on the first call, and the returned reference stays valid for the
    // rest of the program.
    static const QList<DeviceField> fields = {
        {"DHCP", "DHCP："},         {"IpAddr", "IP地址："},     {"Gateway", "网关："},
        {"Mask", "掩码："},         {"Mac", "MAC："},           {"Model", "型号："},
        {"Firmware", "固件版本："}, {"Hardware", "硬件版本："}, {"SN", "序列号："}};
    return fields;
}

std::optional<QString> streamUrl(const QJsonObject& object) {
    const QJsonValue v = object.value(QStringLiteral("Url"));
    if (!v.isString()) return std::nullopt;
    const QString text = v.toString();
    // StrictMode rejects malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    // libVLC opens whatever its access modules know (files, pipes, screens...); a peer may
    // only point it at a network stream.
    static const QStringList streamSchemes = {QStringLiteral("rtsp"), QStringLiteral("rtsps"),
                                              QStringLiteral("http"), QStringLiteral("https")};
    if (!streamSchemes.contains(url.scheme(), Qt::CaseInsensitive) || url.host().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> decideSsid(const QList<InterfaceSsid>& interfaces,
                                  const std::optional<QString>& previous) {
    std::optional<QString> ssid = previous;
    // Each interface overwrites the result, so the last one decides even when it has no network:
    // [{a, "X"}, {b, none}] gives none. An empty list returns previous unchanged.
    for (const auto& i : interfaces) ssid = i.ssid;
    return ssid;
}

}  // namespace ipctester

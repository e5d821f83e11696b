/*
 * Fills the shared Settings object first from environment variables and then from the command
 * line, so an option overrides its variable. Both sources go through the kRows table. Each row
 * ties an option to its variable, its help line and a member pointer into Settings, which is
 * either a text field or an integer port. The WiFi name is handled outside the table. The same
 * table drives optionNames and helpText, and the URL helpers build the account, forum and
 * speed-test addresses from the host and the ports.
 */
#include "platform/foundation/Settings.h"

#include <QProcessEnvironment>

namespace platform {

namespace {

// Exactly one of text and number is set, as isInt says; assign dereferences only that one.
struct Row {
    const char* option;
    const char* env;
    const char* help;
    bool isInt;
    QString Settings::*text;
    int Settings::*number;
};

const Row kRows[] = {
    {"--host", "TALVOR_HOST", "account server and forum host", false, &Settings::host, nullptr},
    {"--account-port", "TALVOR_ACCOUNT_PORT", "account service port (8080)", true, nullptr,
     &Settings::accountPort},
    {"--forum-port", "TALVOR_FORUM_PORT", "forum port (80)", true, nullptr, &Settings::forumPort},
    {"--speedtest-config", "TALVOR_SPEEDTEST_CONFIG",
     "speed-test configuration URL (the stand-in's on the host above)", false,
     &Settings::speedtestConfig, nullptr},
    {"--tester-host", "TALVOR_TESTER_HOST", "tester host (192.168.1.1)", false,
     &Settings::testerHost, nullptr},
    {"--tester-port", "TALVOR_TESTER_PORT", "tester command port (12345)", true, nullptr,
     &Settings::testerPort},
    {"--report-port", "TALVOR_REPORT_PORT", "tester report port (12346)", true, nullptr,
     &Settings::reportPort},
    {"--camera-user", "TALVOR_CAMERA_USER", "camera login default user (admin)", false,
     &Settings::cameraUser, nullptr},
    {"--camera-password", "TALVOR_CAMERA_PASSWORD", "camera login default password", false,
     &Settings::cameraPassword, nullptr},
};
constexpr const char* kWifiOption = "--wifi-ssid";
constexpr const char* kWifiEnv = "TALVOR_WIFI_SSID";

// A port must parse as a whole number from 0 to 65535. For example, "70000" fails with
// "--forum-port: not a port: 70000" and leaves the field unchanged.
bool assign(Settings& s, const Row& row, const QString& value, QString* error) {
    if (!row.isInt) {
        s.*(row.text) = value;
        return true;
    }
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 0 || n > 65535) {
        if (error) *error = QStringLiteral("%1: not a port: %2").arg(row.option, value);
        return false;
    }
    s.*(row.number) = n;
    return true;
}

}  // namespace

// A function-local static made on first use, so every caller reads and parses into the same
// object.
Settings& settings() {
    static Settings s;
    return s;
}

QString Settings::urlHost() const {
    // A host given in brackets already is one as a URL takes it.
    if (host.startsWith(u'[') && host.endsWith(u']')) return host;
    // A host containing a colon is taken as an IPv6 literal and bracketed, for example ::1 becomes
    // [::1], so the port that follows in a URL stays separate.
    return host.contains(u':') ? u'[' + host + u']' : host;
}

QString Settings::accountBase() const {
    return QStringLiteral("http://%1:%2/KVTWebApp/").arg(urlHost(), QString::number(accountPort));
}

QString Settings::forumBase() const {
    // Port 80 is left out of the URL because it is the http default.
    if (forumPort == 80) return QStringLiteral("http://%1/forum/").arg(urlHost());
    return QStringLiteral("http://%1:%2/forum/").arg(urlHost(), QString::number(forumPort));
}

QString Settings::speedtestConfigUrl() const {
    // A given configuration URL is used as it is; otherwise one is built from the account host and
    // port.
    if (!speedtestConfig.isEmpty()) return speedtestConfig;
    return QStringLiteral("http://%1:%2/speedtest-config.php")
        .arg(urlHost(), QString::number(accountPort));
}

bool Settings::parse(const QStringList& arguments, QString* error) {
    const auto env = QProcessEnvironment::systemEnvironment();
    for (const Row& row : kRows) {
        // A bad port in the environment fails the whole parse, with the same message an option
        // would give.
        if (env.contains(row.env) && !assign(*this, row, env.value(row.env), error)) return false;
    }
    if (env.contains(kWifiEnv)) wifiSsid = env.value(kWifiEnv);

    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        bool hasValue = false;
        // Only double-dash arguments are split, at the first '=': --host=a=b gives option --host
        // and value a=b.
        if (const int eq = arg.indexOf('='); arg.startsWith("--") && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // Without an '=' value, the next argument is taken and i moves past it, so the value is
        // not read as an option.
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= arguments.size()) {
                if (error) *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            value = arguments[++i];
            return true;
        };
        if (arg == kWifiOption) {
            if (!takeValue()) return false;
            wifiSsid = value;
            continue;
        }
        const Row* match = nullptr;
        for (const Row& row : kRows)
            if (arg == row.option) match = &row;
        // An unknown argument is skipped alone, so a value after an unknown option is examined as
        // an argument itself.
        if (!match) continue;  // Qt's own options (-platform …) pass through
        // A repeated option is assigned each time, so the last one wins.
        if (!takeValue() || !assign(*this, *match, value, error)) return false;
    }
    return true;
}

QStringList Settings::optionNames() {
    QStringList out;
    for (const Row& row : kRows) out << QString::fromLatin1(row.option);
    out << QString::fromLatin1(kWifiOption);
    return out;
}

QString Settings::helpText() {
    QString out = QStringLiteral("Usage: talvor [options]\n\nSettings (option / environment):\n");
    for (const Row& row : kRows)
        out += QStringLiteral("  %1 VALUE  /  %2\n      %3\n").arg(row.option, row.env, row.help);
    // The WiFi entry has no row, so its help line repeats the row layout by hand.
    out += QStringLiteral(
               "  %1 VALUE  /  %2\n      WiFi network name (unset: read the WiFi "
               "interfaces)\n")
               .arg(kWifiOption, kWifiEnv);
    out += QStringLiteral("  --version\n      the version\n");
    out += QStringLiteral("  --help\n      this text\n");
    return out;
}

}  // namespace platform

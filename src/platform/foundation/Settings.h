#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Hosts, ports and built-in logins. Each has its default, an environment variable and a
// command-line option; the option wins over the environment.
struct Settings {
    QString host = "127.0.0.1";
    int accountPort = 8080;
    int forumPort = 80;
    QString speedtestConfig;  // empty: the stand-in's document on `host`
    QString testerHost = "192.168.1.1";
    int testerPort = 12345;
    int reportPort = 12346;
    QString cameraUser = "admin";
    QString cameraPassword = "80697";
    std::optional<QString> wifiSsid;  // unset: read the machine's WiFi interfaces

    // `host` as a URL takes it: an IPv6 address in brackets (once, also when given in them).
    QString urlHost() const;
    QString accountBase() const;  // "http://host:port/KVTWebApp/"
    QString forumBase() const;    // "http://host[:port]/forum/"
    QString speedtestConfigUrl() const;

    // Reads the environment, then the options of `arguments` (argv without the program name).
    // Returns false and sets `error` on a bad option or value.
    bool parse(const QStringList& arguments, QString* error = nullptr);
    static QString helpText();
    // The options `parse` reads, each followed by its value.
    static QStringList optionNames();
};

// The process-wide settings, read once at start-up; tests assign to it directly.
Settings& settings();

}  // namespace platform

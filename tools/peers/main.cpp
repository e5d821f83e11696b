// talvor-peers: the stand-ins of Talvor's outside peers, on loopback, for demos.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "peers/TesterDevice.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins of Talvor's peers, on loopback."));
    parser.addHelpOption();
    QCommandLineOption bind({"b", "bind"}, "Address to listen on (loopback).", "address",
                            "127.0.0.1");
    parser.addOption(bind);
    // The tester follows the app's own settings, so a changed port or login still matches.
    const auto env = [](const char* name, const char* fallback) {
        const QByteArray v = qgetenv(name);
        return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(v);
    };
    QCommandLineOption testerPort("tester-port", "Tester device command port.", "port",
                                  env("TALVOR_TESTER_PORT", "12345"));
    parser.addOption(testerPort);
    QCommandLineOption testerScript(
        "tester-script",
        "Scripted tester reply: info-too-short, info-not-utf8, info-array, info-1500, "
        "login-ok-201 (repeatable).",
        "name");
    parser.addOption(testerScript);
    QCommandLineOption cameraUser("camera-user", "Camera login the tester accepts: user.", "user",
                                  env("TALVOR_CAMERA_USER", "admin"));
    parser.addOption(cameraUser);
    QCommandLineOption cameraPassword("camera-password",
                                      "Camera login the tester accepts: password.", "password",
                                      env("TALVOR_CAMERA_PASSWORD", "80697"));
    parser.addOption(cameraPassword);
    parser.process(app);
    std::printf("talvor-peers: listening on %s\n", qPrintable(parser.value(bind)));

    peers::TesterDevice tester;
    tester.setLogging(true);
    tester.setCredentials(parser.value(cameraUser).toStdString(),
                          parser.value(cameraPassword).toStdString());
    for (const QString& name : parser.values(testerScript)) {
        if (!tester.applyScript(name.toStdString())) {
            std::fprintf(stderr, "talvor-peers: unknown tester script %s\n", qPrintable(name));
            return 2;
        }
    }
    if (tester.start(parser.value(bind).toStdString(), parser.value(testerPort).toInt()) < 0) {
        std::fprintf(stderr, "talvor-peers: tester device cannot listen on port %s\n",
                     qPrintable(parser.value(testerPort)));
        return 1;
    }
    std::printf("talvor-peers: tester device on port %d\n", tester.port());
    std::fflush(stdout);
    return app.exec();
}

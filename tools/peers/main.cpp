// talvor-peers: the stand-ins of Talvor's outside peers, on loopback, for demos.
#include <QCommandLineParser>
#include <QCoreApplication>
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
    QCommandLineOption testerPort("tester-port", "Tester device command port.", "port", "12345");
    parser.addOption(testerPort);
    QCommandLineOption testerScript(
        "tester-script",
        "Scripted tester reply: info-too-short, info-not-utf8, info-array, info-1500, "
        "login-ok-201 (repeatable).",
        "name");
    parser.addOption(testerScript);
    parser.process(app);
    std::printf("talvor-peers: listening on %s\n", qPrintable(parser.value(bind)));

    peers::TesterDevice tester;
    tester.setLogging(true);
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
    const int status = app.exec();
    tester.stop();
    return status;
}

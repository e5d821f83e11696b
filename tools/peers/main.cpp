// talvor-peers: the stand-ins of Talvor's outside peers, on loopback, for demos.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins of Talvor's peers, on loopback."));
    parser.addHelpOption();
    QCommandLineOption bind({"b", "bind"}, "Address to listen on (loopback).", "address",
                            "127.0.0.1");
    parser.addOption(bind);
    parser.process(app);
    std::printf("talvor-peers: listening on %s\n", qPrintable(parser.value(bind)));
    std::fflush(stdout);
    return app.exec();
}

// talvor-peers: the stand-ins of Talvor's outside peers, on loopback, for demos.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "peers/AccountService.h"
#include "peers/Forum.h"
#include "peers/HttpStandIn.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins of Talvor's peers, on loopback."));
    parser.addHelpOption();
    QCommandLineOption bind({"b", "bind"}, "Address to listen on (loopback).", "address",
                            "127.0.0.1");
    parser.addOption(bind);
    // The app's environment settings serve as defaults, so both sides agree on the ports.
    QCommandLineOption accountPort("account-port", "Account service port.", "port",
                                   qEnvironmentVariable("TALVOR_ACCOUNT_PORT", "8080"));
    QCommandLineOption forumPort("forum-port", "Forum port.", "port",
                                 qEnvironmentVariable("TALVOR_FORUM_PORT", "80"));
    parser.addOption(accountPort);
    parser.addOption(forumPort);
    parser.process(app);
    const std::string address = parser.value(bind).toStdString();

    // The account service and the forum; they share one listener when given the same port.
    peers::AccountService accounts;
    peers::Forum forum(accounts);
    peers::HttpStandIn accountHttp;
    peers::HttpStandIn forumHttp;
    accounts.mount(accountHttp.server());
    const int aPort = parser.value(accountPort).toInt();
    const int fPort = parser.value(forumPort).toInt();
    if (fPort == aPort) forum.mount(accountHttp.server());
    if (accountHttp.start(address, aPort) < 0) {
        std::fprintf(stderr, "talvor-peers: cannot listen on %s:%d (account service)\n",
                     address.c_str(), aPort);
        return 1;
    }
    std::printf("talvor-peers: account service on %s; demo account %s / %s\n",
                accountHttp.baseUrl().c_str(), peers::AccountService::kDemoUser,
                peers::AccountService::kDemoPassword);
    if (fPort != aPort) {
        forum.mount(forumHttp.server());
        if (forumHttp.start(address, fPort) < 0) {
            std::fprintf(stderr, "talvor-peers: cannot listen on %s:%d (forum); try --forum-port\n",
                         address.c_str(), fPort);
            return 1;
        }
    }
    std::printf("talvor-peers: forum on http://%s:%d/forum/\n", address.c_str(), fPort);

    std::printf("talvor-peers: listening on %s\n", qPrintable(parser.value(bind)));
    std::fflush(stdout);
    const int status = app.exec();
    accounts.releaseDelays();
    forum.holdLoginPage(false);
    return status;
}

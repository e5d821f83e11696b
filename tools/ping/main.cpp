// talvor-ping HOST: runs the app's ping service once against HOST and prints each item's text
// form, then the statistics line, so the output can be set beside the system's ping.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "nettools/QVDPingServices.h"

using namespace nettools;

namespace {
// The service reports failures only as items; say the likely cause when ICMP is closed to us.
bool icmpAllowed() {
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: talvor-ping HOST\n");
        return 2;
    }
    QTextStream out(stdout);
    int received = 0;
    auto* services = QVDPingServices::startPingAddress(
        args[1], [&](const QVDPingItem& item, const std::optional<QList<QVDPingItem>>& items) {
            if (item.status == QVDPingItemStatusReplied) ++received;
            if (item.status == QVDPingItemStatusError && !icmpAllowed())
                std::fprintf(stderr,
                             "talvor-ping: ICMP sockets are closed to this user: admit its group "
                             "in net.ipv4.ping_group_range, or grant CAP_NET_RAW\n");
            if (item.status != QVDPingItemStatusFinished) {
                out << item.description() << Qt::endl;
                return;
            }
            out << Qt::endl
                << QVDPingItem::statisticsWithPingItems(items.value_or(QList<QVDPingItem>()));
            out.flush();
            QCoreApplication::exit(received > 0 ? 0 : 1);
        });
    const int rc = app.exec();
    delete services;
    return rc;
}

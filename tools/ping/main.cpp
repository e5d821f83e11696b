// talvor-ping HOST: runs the app's ping service once against HOST and prints each item's text
// form, then the statistics line, so the output can be set beside the system's ping.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "nettools/QVDPingServices.h"

using namespace nettools;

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

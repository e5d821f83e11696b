#pragma once

// Hosts for the ICMP tests: loopback, plus, inside the test script's own network namespace,
// a silent host (a namespace of the test's own, behind a veth pair, that ignores echo
// requests) and an address whose route is unreachable.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pingtest {

// Whether this process may send ICMP echo at all, and why not.
inline QString icmpUnavailableReason() {
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return QString();
        }
    }
    return QStringLiteral(
        "neither an ICMP datagram socket (net.ipv4.ping_group_range does not admit this group) "
        "nor a raw ICMP socket (no CAP_NET_RAW) can be opened");
}

// True where datagram ICMP sockets are open to us (then the engine must not fall back).
inline bool datagramIcmpAvailable() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Loopback, the veth ends made by TestNetwork below (they lead only into the test's own
// namespace) and "*", the reject routes, which lead nowhere.
inline bool isLocalInterface(const QByteArray& name) {
    return name == "lo" || name == "*" || name.startsWith("tpa");
}

// True when no route leads off this machine: a name lookup then cannot reach any server.
inline bool onlyLoopbackRoutes() {
    QFile v4(QStringLiteral("/proc/net/route"));
    if (!v4.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = v4.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (!lines[i].trimmed().isEmpty() && !isLocalInterface(fields.first())) return false;
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (!v6.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : v6.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 10 && !isLocalInterface(fields.last())) return false;
    }
    return true;
}

// Skips the calling test (QSKIP returns from the function it is written in) when no ICMP
// echo can be sent.
#define PINGTEST_REQUIRE_ICMP()                                                            \
    do {                                                                                   \
        const QString reason = pingtest::icmpUnavailableReason();                          \
        if (!reason.isEmpty()) QSKIP(qPrintable("no ICMP echo possible here: " + reason)); \
    } while (false)

// Skips the calling test unless the silent and unreachable hosts of `network` exist.
#define PINGTEST_REQUIRE_NETWORK(network)                     \
    do {                                                      \
        PINGTEST_REQUIRE_ICMP();                              \
        if (!(network).unavailableReason().isEmpty())         \
            QSKIP(qPrintable((network).unavailableReason())); \
    } while (false)

class TestNetwork {
public:
    // `subnet` keeps test binaries that run side by side apart: 198.18.<subnet>.0/29.
    explicit TestNetwork(int subnet) : m_subnet(subnet) {
        const QString outer = qEnvironmentVariable("TALVOR_TEST_NETNS");
        if (geteuid() != 0 || outer.isEmpty() || outer == QLatin1String("none")) {
            m_reason = QStringLiteral(
                "the silent and unreachable hosts are made only as root inside the network "
                "namespace of scripts/test");
            return;
        }
        removeLeftoverNamespaces();
        m_ns = QStringLiteral("talvor-ping-%1-%2").arg(getpid()).arg(subnet);
        // At most 14 characters, the kernel's limit being 15; one pair per network.
        const QString outside = QStringLiteral("tpa%1-%2").arg(getpid() % 10000000).arg(subnet);
        const QString inside = QStringLiteral("tpb%1-%2").arg(getpid() % 10000000).arg(subnet);
        const bool ok =
            ip({"netns", "add", m_ns}) &&
            ip({"link", "add", outside, "type", "veth", "peer", "name", inside, "netns", m_ns}) &&
            ip({"addr", "add", address(1) + "/29", "dev", outside}) &&
            ip({"link", "set", outside, "up"}) &&
            ip({"-n", m_ns, "addr", "add", address(2) + "/29", "dev", inside}) &&
            ip({"-n", m_ns, "link", "set", inside, "up"}) &&
            ip({"-n", m_ns, "link", "set", "lo", "up"}) &&
            ip({"netns", "exec", m_ns, "sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"}) &&
            // Replaced, not added: a run of this binary killed earlier in the same namespace
            // of scripts/test leaves its route behind.
            ip({"route", "replace", "unreachable", unreachableHost() + "/32"});
        if (!ok)
            m_reason = QStringLiteral("the test's network namespace could not be made: ") + m_error;
    }
    ~TestNetwork() {
        if (m_ns.isEmpty()) return;
        ip({"route", "del", "unreachable", unreachableHost() + "/32"});
        ip({"netns", "delete", m_ns});  // takes the veth pair with it
    }

    // The namespaces named as this class names them ("talvor-ping-PID-SUBNET") whose process
    // is gone: a run that was killed never deleted its own. Those of live processes stay.
    static QStringList leftoverNamespaces() {
        QProcess p;
        p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
        static const QRegularExpression name(QStringLiteral("^talvor-ping-(\\d+)-\\d+$"));
        QStringList out;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            // "NAME" or "NAME (id: N)"
            const QString ns = QString::fromLocal8Bit(line.trimmed().split(' ').first());
            const QRegularExpressionMatch m = name.match(ns);
            if (!m.hasMatch()) continue;
            const qint64 pid = m.captured(1).toLongLong();
            if (pid > 0 && pid != getpid() && !QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
                out << ns;
        }
        return out;
    }

    // Empty when the hosts below exist; otherwise why they don't.
    QString unavailableReason() const { return m_reason; }
    // Answers ARP but never an echo request.
    QString silentHost() const { return address(2); }
    // Sends to it fail at once (EHOSTUNREACH); nothing goes out.
    QString unreachableHost() const { return address(6); }

private:
    void removeLeftoverNamespaces() {
        // Another binary may be removing the same one just now: a failure here is no failure.
        for (const QString& ns : leftoverNamespaces()) {
            QProcess p;
            p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), ns});
            p.waitForFinished(10000);
        }
    }
    QString address(int host) const {
        return QStringLiteral("198.18.%1.%2").arg(m_subnet).arg(host);
    }
    bool ip(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("ip"), args);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            m_error = QStringLiteral("ip %1: %2")
                          .arg(args.join(' '),
                               QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
            return false;
        }
        return true;
    }

    int m_subnet;
    QString m_ns;
    QString m_reason;
    QString m_error;
};

}  // namespace pingtest

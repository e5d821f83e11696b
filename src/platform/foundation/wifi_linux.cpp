// net/if.h first: linux/wireless.h then leaves glibc's interface types alone.
#include <net/if.h>
// clang-format off
#include <linux/wireless.h>
// clang-format on
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Wifi.h"

namespace platform::wifi {

namespace {

// A function-local static that tests fill in. While it holds a list, that list replaces both the
// setting and the machine's interfaces.
std::optional<QList<InterfaceInfo>>& testInterfaces() {
    static std::optional<QList<InterfaceInfo>> list;
    return list;
}

// The name of the single interface reported while the WiFi setting is given.
const QString kSettingInterface = QStringLiteral("wifi-setting");

// An interface counts as wireless when sysfs shows a wireless directory or a phy80211 entry for
// it.
bool isWireless(const QString& name) {
    const QString base = QStringLiteral("/sys/class/net/") + name;
    return QFileInfo(base + QStringLiteral("/wireless")).isDir() ||
           QFileInfo::exists(base + QStringLiteral("/phy80211"));
}

// The joined network's name through the wireless-extensions call, which cfg80211 drivers
// answer too; no helper program and no netlink client needed.
std::optional<QString> essidOf(const QString& name) {
    const QByteArray ifname = name.toLocal8Bit();
    // ifr_name holds IFNAMSIZ bytes including the terminator, so a longer name cannot be asked
    // about. The memset keeps a shorter name terminated.
    if (ifname.size() >= IFNAMSIZ) return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // One spare byte keeps the buffer terminated, but the decoded text uses the length the kernel
    // reports.
    char essid[IW_ESSID_MAX_SIZE + 1] = {};
    iwreq req;
    std::memset(&req, 0, sizeof req);
    std::memcpy(req.ifr_name, ifname.constData(), size_t(ifname.size()));
    req.u.essid.pointer = essid;
    req.u.essid.length = IW_ESSID_MAX_SIZE;
    const int rc = ::ioctl(fd, SIOCGIWESSID, &req);
    ::close(fd);
    // A failed call or a zero length means the interface is not joined. The length is then clamped
    // to the buffer before the UTF-8 decode.
    if (rc < 0 || req.u.essid.length == 0) return std::nullopt;
    const int len = std::min<int>(req.u.essid.length, IW_ESSID_MAX_SIZE);
    return QString::fromUtf8(essid, len);
}

}  // namespace

void setInterfacesForTesting(std::optional<QList<InterfaceInfo>> interfaces) {
    testInterfaces() = std::move(interfaces);
}

QStringList supportedInterfaces() {
    if (const auto& list = testInterfaces()) {
        QStringList names;
        for (const auto& i : *list) names << i.name;
        return names;
    }
    // With the setting given, the machine's interfaces are not looked at.
    if (settings().wifiSsid) return {kSettingInterface};
    QStringList names;
    if (struct if_nameindex* all = ::if_nameindex()) {
        // The if_nameindex array ends with an entry whose index is zero and whose name is null.
        for (struct if_nameindex* i = all; i->if_index != 0 && i->if_name; ++i) {
            const QString name = QString::fromLocal8Bit(i->if_name);
            if (isWireless(name)) names << name;
        }
        ::if_freenameindex(all);
    }
    return names;
}

std::optional<QString> currentSsid(const QString& interface) {
    if (const auto& list = testInterfaces()) {
        for (const auto& i : *list)
            if (i.name == interface) return i.ssid;
        return std::nullopt;
    }
    if (const auto& ssid = settings().wifiSsid) {
        // An empty setting means no network, and only the setting's interface reports one.
        if (interface != kSettingInterface || ssid->isEmpty()) return std::nullopt;
        return *ssid;
    }
    return essidOf(interface);
}

}  // namespace platform::wifi

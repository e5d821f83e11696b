#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::wifi {

// The network interfaces that can report a WiFi network, in the system's order. With the
// WiFi setting given (`--wifi-ssid`), one interface that stands for the machine's WiFi.
QStringList supportedInterfaces();

// The name of the network the interface is joined to; none when it is joined to none.
std::optional<QString> currentSsid(const QString& interface);

// Tests put a fixed set of interfaces in place of the machine's and of the setting; none
// (std::nullopt) gives the real ones back.
struct InterfaceInfo {
    QString name;
    std::optional<QString> ssid;
};
void setInterfacesForTesting(std::optional<QList<InterfaceInfo>> interfaces);

}  // namespace platform::wifi

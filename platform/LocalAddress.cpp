/*
 * Finds this computer's IPv4 address from Qt's interface list, searching only interfaces that are
 * up and running: non-loopback ones in a first pass, loopback ones only when that pass finds
 * nothing. A function kept in a function-local static replaces the search whenever it is set.
 */
#include "platform/LocalAddress.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

#include "platform/Text.h"

namespace ulmar {

namespace {

LocalAddressSource& Source()
{
    static LocalAddressSource source;
    return source;
}

bool IsUp(const QNetworkInterface& interface)
{
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
}

std::string FirstIpv4(const QNetworkInterface& interface)
{
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
        const QHostAddress address = entry.ip();
        // An interface with only IPv6 entries gives "", so the search moves on to the next
        // interface.
        if (address.protocol() == QAbstractSocket::IPv4Protocol) return FromQ(address.toString());
    }
    return std::string();
}

std::string FirstInterfaceAddress(bool loopback)
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!IsUp(interface)) continue;
        // A pass keeps only interfaces whose loopback flag equals `loopback`.
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack) != loopback) continue;
        const std::string address = FirstIpv4(interface);
        if (!address.empty()) return address;
    }
    return std::string();
}

}  // namespace

std::string LocalHostAddress()
{
    if (Source()) return Source()();
    const std::string address = FirstInterfaceAddress(false);
    return address.empty() ? FirstInterfaceAddress(true) : address;
}

void SetLocalAddressSource(LocalAddressSource source)
{
    Source() = std::move(source);
}

}  // namespace ulmar

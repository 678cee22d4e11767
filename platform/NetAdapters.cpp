/*
 * Collects the interfaces that have a usable hardware address, device-backed ones first, and picks
 * one address from that list as hex text.
 */
#include "platform/NetAdapters.h"

#include <QFileInfo>
#include <QNetworkInterface>

QList<NetAdapter> NetAdapters::list()
{
    // Bridges and tunnels come and go with the software running; adapters backed by
    // a device keep the identifier stable, so they are listed first.
    QList<NetAdapter> physical;
    QList<NetAdapter> virtuals;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() == QNetworkInterface::Loopback)
            continue;
        const QByteArray address
            = QByteArray::fromHex(iface.hardwareAddress().remove(QLatin1Char(':')).toLatin1());
        // An absent address, or one made of zero bytes only, identifies nothing.
        if (address.isEmpty() || address.count('\0') == address.size())
            continue;
        NetAdapter adapter;
        adapter.name = iface.name();
        adapter.ethernetOrWireless
            = iface.type() == QNetworkInterface::Ethernet || iface.type() == QNetworkInterface::Wifi;
        adapter.address = address;
        const bool backed = QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(iface.name()));
        (backed ? physical : virtuals).append(adapter);
    }
    return physical + virtuals;
}

QString NetAdapters::addressHex(const QList<NetAdapter>& adapters)
{
    if (adapters.isEmpty())
        return QString();
    // The kind outranks the order of the list: a virtual Ethernet adapter is taken before a
    // device-backed one of another kind. Only when neither kind is present does the first entry
    // count.
    for (const NetAdapter& adapter : adapters) {
        if (adapter.ethernetOrWireless)
            return QString::fromLatin1(adapter.address.toHex());
    }
    return QString::fromLatin1(adapters.first().address.toHex());
}

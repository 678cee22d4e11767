#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One network adapter as the device identifier sees it.
struct NetAdapter {
    QString name;
    // Ethernet or IEEE 802.11, the two kinds the identifier prefers.
    bool ethernetOrWireless = false;
    QByteArray address;
};

// The machine's network adapters with a hardware address, in place of the Windows
// adapter list: loopback left out, adapters of real devices before virtual ones.
class NetAdapters {
public:
    static QList<NetAdapter> list();
    // The first Ethernet or wireless adapter's address, else the first adapter's, as
    // lower-case hex without separators; empty for an empty list.
    static QString addressHex(const QList<NetAdapter>& adapters);
};

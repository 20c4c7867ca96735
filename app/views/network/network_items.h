#pragma once

// The rows of the network settings. Each watches one setting and writes it back through its
// settings notifier, replacing only that field; they hold no state, so the same row works on
// the settings page and on the dashboard's sheets.

#include <QWidget>

namespace ostrune {

class ListItem;

// A row that builds its ListItem again whenever the one value it watches changes.
class NetworkItem : public QWidget {
    Q_OBJECT
public:
    ListItem* item() const { return _item; }

protected:
    explicit NetworkItem(QWidget* parent);
    void setItem(ListItem* item);

private:
    ListItem* _item = nullptr;
};

class SystemProxyItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit SystemProxyItem(QWidget* parent = nullptr);
};

class BypassDomainItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit BypassDomainItem(QWidget* parent = nullptr);
};

class TUNItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit TUNItem(QWidget* parent = nullptr);
};

class AutoSetSystemDnsItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit AutoSetSystemDnsItem(QWidget* parent = nullptr);
};

class TunStackItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit TunStackItem(QWidget* parent = nullptr);
};

class VPNItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit VPNItem(QWidget* parent = nullptr);
};

class VpnSystemProxyItem final : public NetworkItem {
    Q_OBJECT
public:
    explicit VpnSystemProxyItem(QWidget* parent = nullptr);
};

}  // namespace ostrune

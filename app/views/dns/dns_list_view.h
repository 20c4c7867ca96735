#pragma once

#include <QWidget>

namespace ostrune {

// The DNS page's body: the override switch, then one row per value of the DNS overrides and of
// their fallback filter. Each row writes only its own value.
class DnsListView final : public QWidget {
    Q_OBJECT
public:
    explicit DnsListView(QWidget* parent = nullptr);
};

}  // namespace ostrune

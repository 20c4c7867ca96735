#pragma once

#include <QWidget>

#include "common/async.h"

namespace ostrune {

// Puts the default DNS record in place of the user's after asking; the DNS override switch and
// every other override stay.
QCoro::Task<> handleDnsReset();

// The DNS page's frame: the fixed title and the reset button over the DNS rows.
QWidget* dnsPage();

// A menu of the further settings pages: network, on-demand, DNS, added rules and scripts.
class AdvancedConfigView final : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedConfigView(QWidget* parent = nullptr);
};

}  // namespace ostrune

#pragma once

#include <QWidget>

namespace ostrune {

// The network page's body: the system proxy rows, then the TUN rows; the rows are the same
// classes the dashboard's sheets use, so a change on either shows on both.
class NetworkListView final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkListView(QWidget* parent = nullptr);
};

}  // namespace ostrune

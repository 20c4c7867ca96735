#pragma once

#include <QWidget>

namespace ostrune {

// Asks the page view or list around it to keep its child alive exactly while keep is set.
class KeepScope final : public QWidget {
    Q_OBJECT
public:
    KeepScope(QWidget* child, bool keep, QWidget* parent = nullptr);
    void setKeep(bool keep);
    bool wantKeepAlive() const { return _keep; }
    // Whether widget, or a KeepScope around it below stop, asks to be kept alive.
    static bool keepsAlive(const QWidget* widget);

signals:
    void keepAliveChanged(bool keep);

private:
    bool _keep;
};

}  // namespace ostrune

#pragma once

// The editor of one custom proxy group, in the nested editor sheet: the form with its General,
// Proxies, Other and Action sections. Its icon, members and providers pages are pushed on the
// sheet's own navigator; the group lives in the sheet's child container until it is saved.

#include <QString>
#include <QWidget>
#include <optional>

#include "common/async.h"
#include "models/proxy_group.h"
#include "widgets/navigation/pop_result.h"

namespace ostrune {

namespace rx {
class Container;
}

// Opens the editor over the navigator of context, starting from group (id -1 for a new one).
// Ends when the sheet has closed.
PopResult<Unit> showProxyGroupEditor(QWidget* context, qint64 profileId, const ProxyGroup& group);

// Checks and stores the group of the container under the profile of context's sheet. False,
// with a message shown, when the name is empty or taken, or the write failed.
QCoro::Task<bool> _handleSaveProxyGroup(QWidget* context, rx::Container& container);

// The number a digits-only field stands for: none when it is empty or beyond 64 bits.
std::optional<qint64> proxyGroupNumberOf(const QString& digits);

// The members summary's and the providers summary's marks.
// An outlined check circle of 20, scaled, in the green accent harmonised with the primary.
class ProxyGroupCheckIcon final : public QWidget {
    Q_OBJECT
public:
    explicit ProxyGroupCheckIcon(QWidget* parent = nullptr);
};

// A flat card of radius 14 with a count, at least 32 wide.
class ProxyGroupNumberCard final : public QWidget {
    Q_OBJECT
public:
    explicit ProxyGroupNumberCard(qsizetype number, QWidget* parent = nullptr);
    qsizetype number() const { return _number; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qsizetype _number;
};

}  // namespace ostrune

#pragma once

#include <QWidget>
#include <optional>

#include "models/subscription_info.h"

class QLabel;

namespace ostrune {

class LinearProgress;

// A subscription's usage: a bar of used over total, then "used / total · expiry". Shows
// nothing without figures or with a total of 0.
class SubscriptionInfoView final : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionInfoView(std::optional<SubscriptionInfo> info, QWidget* parent = nullptr);

    bool isEmpty() const { return _bar == nullptr; }
    // The bar's share, within 0..1; none when empty.
    std::optional<double> progress() const;
    // The line under the bar; empty when the view is.
    QString text() const { return _text; }

    // The line for these figures: used and total as byte counts, then the local expiry date or
    // the long-term text.
    static QString usageText(const SubscriptionInfo& info);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    LinearProgress* _bar = nullptr;
    QLabel* _label = nullptr;
    QString _text;
    bool _listening = false;
};

}  // namespace ostrune

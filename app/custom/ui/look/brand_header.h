#pragma once

// The beginner home's header: the product name with its tag line, and the "HOME" badge.

#include <QWidget>

namespace ostrune {

class OstruneBrandHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 14;

    explicit OstruneBrandHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the badge sits, for tests.
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrune

#pragma once

#include <QWidget>

namespace ostrune {

// A layer over the whole window, above its root navigator, for floating widgets that are not
// routes (toasts, drag copies). Only its children take the pointer; the rest of it lets
// everything through to what lies below. Input to it is never refused by a modal route.
class OverlayLayer final : public QWidget {
    Q_OBJECT
public:
    // The window's layer, made on first use.
    static OverlayLayer* of(QWidget* window);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayLayer(QWidget* window);
    void updateMask();
};

}  // namespace ostrune

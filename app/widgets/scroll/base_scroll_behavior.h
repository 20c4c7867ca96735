#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace ostrune {

// How every scroll view of the application scrolls: the mouse (left button), touch and pens
// drag it, and a vertical one gets the application's scroll bar. Installed once on the
// application, it applies itself to each scroll view as that is first shown. Text editors keep
// their own mouse handling, as dragging there selects text.
class BaseScrollBehavior : public QObject {
    Q_OBJECT
public:
    explicit BaseScrollBehavior(QObject* parent = nullptr);

    // Puts the behaviour on the application; a second call does nothing.
    static void install();
    // Applies the behaviour in force for area (the base one, or a hidden-bar one above it).
    static void applyTo(QAbstractScrollArea* area);
    // Whether the area is one the behaviour leaves alone.
    static bool isExempt(const QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Scroll views in this widget's subtree scroll the same way but show no scroll bar.
class HiddenBarScrollBehavior final {
public:
    static void applyTo(QWidget* subtree);
    static bool isHidden(const QWidget* widget);
};

}  // namespace ostrune

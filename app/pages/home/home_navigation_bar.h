#pragma once

// The bottom navigation bar of the narrow view.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "theme/app_theme.h"

namespace ostrune {

// The values of the standard Material 3 navigation bar, kept by the application.
struct NavigationBarDefaultsM3 {
    static constexpr int height = 80;
    static constexpr double elevation = 3;
    static constexpr int iconSize = 24;
    static constexpr int indicatorWidth = 64;
    static constexpr int indicatorHeight = 32;
    static constexpr int labelGap = 4;

    explicit NavigationBarDefaultsM3(const AppTheme& theme) : _theme(theme) {}

    QColor backgroundColor() const;
    QColor indicatorColor() const;
    QColor iconColor(bool selected, bool enabled) const;
    QColor labelColor(bool selected, bool enabled) const;
    TextStyle labelStyle(bool selected, bool enabled) const;

private:
    const AppTheme& _theme;
};

// One destination per entry, labels always shown; a tap reports the destination's position.
class HomeNavigationBar final : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString icon;
        QString label;
        bool enabled = true;
        bool operator==(const Destination&) const = default;
    };

    explicit HomeNavigationBar(QWidget* parent = nullptr);

    void setDestinations(QList<Destination> destinations);
    const QList<Destination>& destinations() const { return _destinations; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }

    // Where destination i lies, and where its indicator, icon and label are drawn.
    QRect destinationRect(int index) const;
    QRectF indicatorRect(int index) const;
    QRectF labelRect(int index) const;

    QSize sizeHint() const override;

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<Destination> _destinations;
    int _selected = 0;
};

}  // namespace ostrune

#pragma once

// The side rail of the laptop and desktop views, beside the page content.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "common/scheduler.h"
#include "enum/enum.h"

class QScrollArea;

namespace ostrune {

class AnimationController;
class AppIcon;
class IconButton;

// The destinations of the rail: an icon per item, with its label under it when labels are on.
// A hovered icon shows its label as a tooltip after 300 ms.
class AppNavigationRail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 80;
    static constexpr int kIndicatorWidth = 56;
    static constexpr int kIndicatorHeight = 32;
    static constexpr int kCompactHeight = 56;
    static constexpr int kLabelledHeight = 72;
    static constexpr int kTooltipDelayMs = 300;

    struct Destination {
        QString icon;
        QString label;
        bool operator==(const Destination&) const = default;
    };

    explicit AppNavigationRail(QWidget* parent = nullptr);
    ~AppNavigationRail() override;

    void setDestinations(QList<Destination> destinations);
    const QList<Destination>& destinations() const { return _destinations; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    void setShowLabels(bool show);
    bool showLabels() const { return _showLabels; }

    QRect destinationRect(int index) const;
    QRectF indicatorRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int destinationHeight() const;
    int indexAt(const QPoint& point) const;
    void hoverOn(int index);

    QList<Destination> _destinations;
    int _selected = 0;
    bool _showLabels = false;
    int _hovered = -1;
    std::optional<Scheduler::TimerId> _tooltipTimer;
};

// Narrow view: the content alone. Otherwise the rail (the application icon, the destinations,
// the button that shows or hides the labels) on the container surface, and the content clipped
// beside it; one frame after each layout of the content the side width is the view width less
// the content's width.
class AppSidebarContainer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColorMs = 200;

    explicit AppSidebarContainer(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    QWidget* sideBar() const { return _sideBar; }
    AppNavigationRail* rail() const { return _rail; }
    QScrollArea* railScroll() const { return _scroll; }
    AppIcon* appIcon() const { return _icon; }
    IconButton* menuButton() const { return _menu; }
    // The side bar's colour as painted now.
    QColor backgroundColor() const;

    QString _pageLabelText(PageLabel label) const;
    void _handleToPage(PageLabel label);
    void _updateSideBarWidth(int contentWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void _buildBackground();
    void applyState();

    QWidget* _content;
    QWidget* _holder = nullptr;
    QWidget* _sideBar = nullptr;
    AppIcon* _icon = nullptr;
    QScrollArea* _scroll = nullptr;
    AppNavigationRail* _rail = nullptr;
    IconButton* _menu = nullptr;
    QList<PageLabel> _labels;
    AnimationController* _colorAnimation = nullptr;
    QColor _from;
    QColor _to;
    bool _followsTheme = false;
};

}  // namespace ostrune

#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/scheduler.h"
#include "theme/motion/tween.h"
#include "widgets/tab_bar/segmented_layout.h"

namespace ostrune {

class AnimationController;
class TabBarSegment;

// A row of equal segments with a rounded thumb on the highlighted one that slides on a spring.
// Works on entry indexes (the order the owner listed them in); CommonTabBar<T> maps them to
// values. It only reports a choice; the owner hands the selected value back.
class CommonTabBarBase : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration kThumbDuration{412};
    static constexpr Duration kLongPressDuration{500};
    static constexpr double kThumbPressedScale = 0.95;
    static constexpr double kDragAwayDistance = 50;
    static constexpr double kThumbRadius = 8;
    static constexpr double kTrackRadius = 9;
    static constexpr QRgb kThumbEdgeColor = 0x0A000000;
    // A mouse moves precisely: a few pixels sideways make a drag; a tap allows more wobble.
    static constexpr double kDragSlop = 2;
    static constexpr double kTapSlop = 18;

    ~CommonTabBarBase() override;

    qsizetype count() const { return _segments.size(); }
    std::optional<int> selectedEntry() const { return _selected; }
    std::optional<int> highlightedEntry() const { return _highlighted; }
    std::optional<int> pressedEntry() const { return _pressed; }
    bool isEntryDisabled(int entry) const { return _disabled.contains(entry); }
    // True exactly while a gesture that began on the thumb is under way.
    bool isThumbDragging() const;
    double thumbScale() const;
    // The thumb before scaling, in widget coordinates; none while nothing is highlighted.
    std::optional<QRectF> currentThumbRect() const;
    // The thumb as painted (scaled), in widget coordinates.
    std::optional<QRectF> paintedThumbRect() const;
    // An entry's segment in widget coordinates.
    QRectF segmentRect(int entry) const;
    double segmentWidth() const { return _segmentWidth; }
    double segmentHeight() const { return _segmentHeight; }
    const QMarginsF& padding() const { return _padding; }
    QList<SegmentIntrinsics> segmentIntrinsics() const;
    // The size the bar takes within constraints, padding included.
    QSizeF dryLayout(const BoxConstraints& constraints) const;
    std::optional<double> baseline() const;
    TabBarSegment* segmentWidget(int entry) const { return _segments.value(entry); }
    void setThumbColor(const QColor& color);
    const QColor& thumbColor() const { return _thumbColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // An assistive technology pressed the entry: reported unless it is disabled.
    void accessibilityTap(int entry);

signals:
    void entryChosen(int entry);

protected:
    CommonTabBarBase(const QStringList& labels, std::optional<int> selected,
                     const QColor& thumbColor, QSet<int> disabled, QMarginsF padding,
                     QWidget* parent);

    void setSelectedEntry(std::optional<int> entry);
    void setDisabledEntries(QSet<int> disabled);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Arena { idle, possible, dragging };

    bool rightToLeft() const;
    int screenIndexOf(int entry) const;
    int entryAtScreen(int screenIndex) const;
    SegmentLocation locationOf(int entry) const;
    QPointF toLayout(QPointF widgetPos) const;
    int segmentForXPosition(double x) const;
    bool hasDraggedTooFar(QPointF layoutPos) const;

    void onDown(QPointF layoutPos);
    void onUpdate(QPointF layoutPos);
    void onEnd();
    void onCancel();
    void onTapUp(QPointF layoutPos);
    void onPressedChangedByGesture(std::optional<int> entry);
    void onHighlightChangedByGesture(std::optional<int> entry);
    void playThumbScaleAnimation(bool grow);
    void startThumbSpring();
    void report(int entry);

    void relayout();
    void updateThumb();
    void refreshSegments();
    void acceptDrag(QPointF layoutPos);
    void cancelHold();
    void resetArena();

    QList<TabBarSegment*> _segments;
    std::optional<int> _selected;
    std::optional<int> _highlighted;
    std::optional<int> _pressed;
    QSet<int> _disabled;
    QColor _thumbColor;
    QMarginsF _padding;
    double _segmentWidth = 0;
    double _segmentHeight = SegmentedLayout::kMinHeight;

    AnimationController* _thumbController;
    std::optional<Tween<QRectF>> _thumbTween;
    std::optional<QRectF> _currentThumbRect;  // layout coordinates
    AnimationController* _thumbScaleController;
    Tween<double> _thumbScaleTween{1.0, kThumbPressedScale};

    std::optional<bool> _startedOnSelected;
    bool _startedOnDisabled = false;
    Arena _arena = Arena::idle;
    QPointF _downPos;  // widget coordinates
    bool _tapAlive = false;
    std::optional<Scheduler::TimerId> _holdTimer;
    bool _themeWatched = false;
};

// The segmented tab bar over values of T, in the order given (left to right, or right to left
// in a right-to-left layout).
template <typename T>
class CommonTabBar final : public CommonTabBarBase {
public:
    using Segments = QList<std::pair<T, QString>>;

    CommonTabBar(const Segments& segments, std::optional<T> selected,
                 std::function<void(const T&)> onChanged, const QColor& thumbColor,
                 const QList<T>& disabled = {}, QMarginsF padding = {}, QWidget* parent = nullptr)
        : CommonTabBarBase(labelsOf(segments), indexIn(segments, selected), thumbColor,
                           indexesIn(segments, disabled), padding, parent),
          _values(valuesOf(segments)),
          _onChanged(std::move(onChanged)) {
        connect(this, &CommonTabBarBase::entryChosen, this, [this](int entry) {
            if (_onChanged)
                _onChanged(_values.at(entry));
        });
    }

    // The owner's new selected value; a value not among the segments selects none.
    void setSelected(std::optional<T> value) { setSelectedEntry(indexOf(value)); }
    void setDisabled(const QList<T>& values) {
        QSet<int> entries;
        for (const T& value : values) {
            if (const auto i = indexOf(value))
                entries.insert(*i);
        }
        setDisabledEntries(std::move(entries));
    }
    std::optional<T> highlighted() const {
        const auto entry = highlightedEntry();
        return entry ? std::optional<T>(_values.at(*entry)) : std::nullopt;
    }
    const QList<T>& values() const { return _values; }

private:
    static QStringList labelsOf(const Segments& segments) {
        QStringList labels;
        for (const auto& [value, label] : segments)
            labels.append(label);
        return labels;
    }
    static QList<T> valuesOf(const Segments& segments) {
        QList<T> values;
        for (const auto& [value, label] : segments)
            values.append(value);
        return values;
    }
    static std::optional<int> indexIn(const Segments& segments, const std::optional<T>& value) {
        if (!value)
            return std::nullopt;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (segments.at(i).first == *value)
                return static_cast<int>(i);
        }
        return std::nullopt;
    }
    static QSet<int> indexesIn(const Segments& segments, const QList<T>& values) {
        QSet<int> entries;
        for (const T& value : values) {
            if (const auto i = indexIn(segments, value))
                entries.insert(*i);
        }
        return entries;
    }
    std::optional<int> indexOf(const std::optional<T>& value) const {
        if (!value)
            return std::nullopt;
        const qsizetype i = _values.indexOf(*value);
        return i < 0 ? std::nullopt : std::optional<int>(static_cast<int>(i));
    }

    QList<T> _values;
    std::function<void(const T&)> _onChanged;
};

}  // namespace ostrune

#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ostrune {

// A position that tells its listeners when it moves.
class PopupAnchor final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QPointF value() const { return _value; }
    void setValue(QPointF value);

signals:
    void changed(QPointF value);

private:
    QPointF _value;
};

// The button of a "more" menu and the menu it opens: the target builder gets the open callback
// (with an optional extra offset) and returns the button. While the menu is open the box is
// measured again after every layout that may have moved it, so the card follows its button.
class CommonPopupBox final : public QWidget {
    Q_OBJECT
public:
    using OpenCallback = std::function<void(QPointF offset)>;
    using TargetBuilder = std::function<QWidget*(OpenCallback open)>;
    // Builds the card afresh at every opening.
    using PopupBuilder = std::function<QWidget*()>;

    CommonPopupBox(const TargetBuilder& targetBuilder, PopupBuilder popupBuilder,
                   QWidget* parent = nullptr);

    QWidget* target() const { return _target; }
    bool isOpen() const { return _open; }
    PopupAnchor* anchor() const { return _anchor; }
    QPointF extraOffset() const { return _offset; }

    // Pushes the menu's route with the card, anchored at this box moved by offset.
    void open(QPointF offset = {});
    // The anchor becomes the box's top-left corner in its window, moved by the extra offset.
    void updateOffset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchAncestors();
    void scheduleReanchor();

    QWidget* _target = nullptr;
    PopupBuilder _popupBuilder;
    PopupAnchor* _anchor;
    QPointF _offset;
    bool _open = false;
    bool _reanchorScheduled = false;
    QList<QPointer<QWidget>> _watched;
};

}  // namespace ostrune

/*
 * Gives scroll areas drag scrolling and the application's scroll bar. install puts a filter on the
 * application, which acts on the Polish event Qt sends before a widget is first shown, and applyTo
 * then sets up each area once, remembering that in a property. A hidden-bar mark is read only at
 * that moment, so it has to be on the subtree before its areas are polished.
 */
#include "widgets/scroll/base_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>

#include "widgets/scroll/common_scroll_bar.h"

namespace ostrune {

namespace {

constexpr char kBehaviorApplied[] = "_ostruneScrollBehavior";
constexpr char kHiddenBars[] = "_ostruneHiddenScrollBars";

bool installedOnce = false;

void makeDraggable(QAbstractScrollArea* area) {
    QWidget* viewport = area->viewport();
    // One gesture per target: the mouse one. Touch reaches it as mouse input; trackpads
    // scroll by wheel events.
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    // A press reaches the controls under it at once; only a drag turns into scrolling.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(props);
}

}  // namespace

BaseScrollBehavior::BaseScrollBehavior(QObject* parent) : QObject(parent) {}

void BaseScrollBehavior::install() {
    // A call before the application object exists leaves the flag unset, so a later call can still
    // install.
    if (installedOnce || !qApp)
        return;
    installedOnce = true;
    auto* behavior = new BaseScrollBehavior(qApp);
    qApp->installEventFilter(behavior);
}

bool BaseScrollBehavior::isExempt(const QAbstractScrollArea* area) {
    return qobject_cast<const QTextEdit*>(area) || qobject_cast<const QPlainTextEdit*>(area) ||
           area->inherits("QsciScintillaBase") ||
           (area->window() && area->window()->windowType() == Qt::Popup);
}

void BaseScrollBehavior::applyTo(QAbstractScrollArea* area) {
    // An exempt area gets no mark, so it is judged afresh on the next call.
    if (!area || area->property(kBehaviorApplied).toBool() || isExempt(area))
        return;
    area->setProperty(kBehaviorApplied, true);
    makeDraggable(area);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (HiddenBarScrollBehavior::isHidden(area)) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    // Qt deletes the bar being replaced, so whoever held or was connected to the old one must look
    // it up again, as ScrollToEndBoxBase does.
    if (!qobject_cast<CommonScrollBar*>(area->verticalScrollBar()))
        area->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
}

bool BaseScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched))
            applyTo(area);
    return QObject::eventFilter(watched, event);
}

void HiddenBarScrollBehavior::applyTo(QWidget* subtree) {
    subtree->setProperty(kHiddenBars, true);
}

bool HiddenBarScrollBehavior::isHidden(const QWidget* widget) {
    // parentWidget also crosses window borders, so a dialog whose parent lies in a marked subtree
    // hides its bars too.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kHiddenBars).toBool())
            return true;
    return false;
}

}  // namespace ostrune

/*
 * Gives live-list pages their common behaviour: a stacked body that switches between the list and
 * an empty view, a frame that fills the page with a scaffold and an optional follow button, and a
 * delayed transfer of new entries. The body must receive its list through placeList() before it
 * switches views or is shown, because the list's box is the fallback view.
 */
#include "views/common/live_list_page.h"

#include <QVBoxLayout>
#include <chrono>

#include "common/throttler.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/scroll/next_clamping_scroll_physics.h"
#include "widgets/status/null_status.h"

namespace ostrune {

LiveListBodyBase::LiveListBodyBase(QString emptyText, IllustrationFactory illustration,
                                   QWidget* parent)
    : QStackedWidget(parent),
      _emptyText(std::move(emptyText)),
      _illustration(std::move(illustration)) {}

void LiveListBodyBase::placeList(QAbstractScrollArea* list, QWidget* box) {
    list->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    NextClampingScrollPhysics::applyTo(list);
    _box = box;
    addWidget(box);
}

void LiveListBodyBase::showEmptyOrList(bool empty) {
    _isEmpty = empty;
    // Before the first show there is no empty view, so the box stays current even for an empty
    // list; _isEmpty keeps the answer for showEvent().
    setCurrentWidget(empty && _empty ? static_cast<QWidget*>(_empty) : _box);
}

void LiveListBodyBase::showEvent(QShowEvent* event) {
    // Made once the body sits in the window: the empty view takes its theme when it is made.
    if (!_empty) {
        _empty = new NullStatus(_emptyText, _illustration ? _illustration() : nullptr);
        addWidget(_empty);
        // Applies the state recorded before the empty view existed. _isEmpty starts true, so a
        // body that was never given entries opens on the empty view.
        showEmptyOrList(_isEmpty);
    }
    QStackedWidget::showEvent(event);
}

LiveListFrame::LiveListFrame(QWidget* page, Options options)
    : _followName(std::move(options.followName)),
      _onFollowPressed(std::move(options.onFollowPressed)) {
    CommonScaffold view;
    view.title = std::move(options.title);
    view.body = options.body;
    view.actions = std::move(options.actions);
    if (!_followName.isEmpty()) {
        // Without a follow name there is no box, and showFollowing() then returns at once.
        _followBox = new FadeRotationScaleBox;
        view.floatingActionButton = _followBox;
    }
    AppBarSearchState search;
    search.onSearch = std::move(options.onSearch);
    search.autoAddSearch = true;
    view.searchState = std::move(search);
    view.onKeywordsUpdate = std::move(options.onKeywordsUpdate);
    _scaffold = new CommonScaffoldState(std::move(view));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
}

void LiveListFrame::showFollowing(bool following) {
    // The _followButton test lets the first call through even when following is false, the initial
    // value of _following; later calls with an unchanged state keep the existing button.
    if (!_followBox || (_followButton && following == _following))
        return;
    _following = following;
    const QString icon = following ? QStringLiteral("block") : QStringLiteral("vertical_align_top");
    auto* button = new FloatingActionButton(icon, QString());
    button->setObjectName(_followName);
    button->setExtended(false);
    // The handler holds its own copy of the callback, so a click does not reach back into the
    // frame, which is no QObject and could not be disconnected automatically.
    QObject::connect(button, &QAbstractButton::clicked, button, [pressed = _onFollowPressed] {
        if (pressed)
            pressed();
    });
    _followButton = button;
    // Keyed by the icon, so that the switch runs its fade, turn and scale.
    _followBox->setChild(button, icon);
}

void LiveListFrame::addKeyword(const QWidget* from, const QString& keyword) {
    if (!from)
        return;
    if (CommonScaffoldState* scaffold = BuildContextExtension::commonScaffoldState(from))
        scaffold->addKeyword(keyword);
}

void throttleLiveTransfer(QWidget* page, const TimerKey& tag, int windowMs,
                          std::function<bool()> differs, std::function<void()> apply) {
    QPointer<QWidget> self(page);
    throttler().call(
        tag,
        [self, differs = std::move(differs), apply = std::move(apply)] {
            // Compared when the window ends, not when it is armed, so changes that cancel out in
            // between cause no rebuild.
            if (!self || !differs())
                return;
            // The page can also go away between the window's end and the frame, hence the second
            // check of self inside.
            FrameClock::of(self)->addPostFrameCallback([self, apply] {
                if (self)
                    apply();
            });
        },
        std::chrono::milliseconds(windowMs));
}

}  // namespace ostrune

/*
 * Runs an editor inside a bottom or side sheet and decides how it may be left. The constructor
 * sets up the scopes and an inner navigator; the first show event then runs start(), which needs
 * the parent chain, connects the sheet to its host and pushes the first page. Back requests reach
 * _handlePop and outside taps reach _handleClose; when no inner page is left to pop, both go to
 * _handleExit, which may ask and save before closeSheet() pops the host route. A question can
 * outlive the sheet, so code that touches the sheet after one checks a QPointer first.
 */
#include "views/overwrite/sheet/nested_editor_sheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <limits>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "views/common/container_scope.h"
#include "views/overwrite/sheet/fade_and_slide_transition.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/modal_bottom_sheet.h"
#include "widgets/navigation/modal_side_sheet.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

PageRoute* nestedSheetRoute(std::function<QWidget*()> builder) {
    return new PageRoute(std::move(builder), fadeAndSlideTransition(Curves::easeInOutCubic()),
                         kFadeAndSlideDuration);
}

NestedEditorSheet::NestedEditorSheet(NestedEditorSheetProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)) {
    setObjectName(QStringLiteral("NestedEditorSheet"));
    // Both scopes are set on the sheet before any page exists, so that a page built later can look
    // them up from below.
    ContainerScope::provide(this, *_props.container);
    ProfileIdProvider::provide(this, _props.profileId);
    _navigator = new Navigator;
    _navigator->setObjectName(QStringLiteral("nestedSheetNavigator"));
    QPointer<NestedEditorSheet> self(this);
    // Every refusable leave request (the back key, a drag down) comes here.
    _popScope = new CommonPopScope(_navigator, [self](QWidget*) -> QCoro::Task<bool> {
        if (self) {
            auto popping = self->_handlePop();
            co_await std::move(popping);
        }
        // False whatever happened: _handlePop has already popped the page or closed the sheet
        // itself, so the scope must not pop as well.
        co_return false;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_popScope);
    connect(_navigator, &Navigator::routesChanged, this, [this] { relayoutSheet(); });
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete _props
// would release its container while the pages still exist.
NestedEditorSheet::~NestedEditorSheet() {
    // The pages listen to the child container, which goes with the members: they go first.
    delete _popScope;
}

PopResult<Unit> NestedEditorSheet::show(QWidget* context, NestedEditorSheetProps props) {
    // The host stays transparent because paintEvent draws the background and the rounded corners;
    // the largest double lifts the width limit.
    SheetProps sheet{.maxWidth = std::numeric_limits<double>::max(),
                     .isScrollControlled = true,
                     .backgroundColor = QColor(Qt::transparent)};
    // The lambda is not mutable, so each call copies props; the copies share one container through
    // the shared_ptr.
    return showSheet<Unit>(
        [props = std::move(props)](QWidget*) { return new NestedEditorSheet(props); }, context,
        sheet);
}

// The search starts at the widget itself, so a sheet passed in finds itself, and a null widget
// gives null.
NestedEditorSheet* NestedEditorSheet::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<const NestedEditorSheet*>(w))
            return const_cast<NestedEditorSheet*>(sheet);
    }
    return nullptr;
}

SheetType NestedEditorSheet::sheetType() const {
    return SheetProvider::sheetTypeOf(this);
}

// False until the callback queued in start() has stored a check, and also when watchChanges is not
// set or returned an empty function.
bool NestedEditorSheet::hasChanges() const {
    return _changed && _changed();
}

// A widget can be shown again after being hidden; _started keeps the first page from being pushed
// twice.
void NestedEditorSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_started)
        start();
}

void NestedEditorSheet::start() {
    _started = true;
    QPointer<NestedEditorSheet> self(this);
    // Pages close the whole sheet through their sheet scope.
    if (const SheetProvider* sheet = SheetProvider::of(this)) {
        sheet->copyWith(_navigator, makeSheetPopCallback([self](const std::any&) {
                            if (self)
                                self->closeSheet();
                        }));
    }
    // A tap beside the sheet is not a back request: it asks differently while a picker is open.
    const auto onOutside = [self] {
        if (self)
            detach(self->_handleClose(), QStringLiteral("NestedEditorSheet.close"));
    };
    // The walk ends at the nearest host of either kind, so a sheet further out keeps its own
    // handler.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* side = qobject_cast<ModalSideSheet*>(w)) {
            side->setOutsideTapHandler(onOutside);
            break;
        }
        if (auto* bottom = qobject_cast<ModalBottomSheet*>(w)) {
            bottom->setOutsideTapHandler(onOutside);
            break;
        }
    }
    if (sheetType() == SheetType::sideSheet)
        setFixedWidth(kSideSheetWidth);
    _navigator->pushWithoutResult(nestedSheetRoute([self]() -> QWidget* {
        return self && self->_props.firstPage ? self->_props.firstPage(self) : nullptr;
    }));
    // Whatever is written to the record before this callback runs belongs to the starting state
    // and does not count as a change.
    FrameClock::of(this)->addPostFrameCallback([self] {
        if (self && self->_props.watchChanges)
            self->_changed = self->_props.watchChanges();
    });
    relayoutSheet();
}

// The height is 0 when there is no top route, or when that route is not a PageRoute or has no
// page.
QSize NestedEditorSheet::sizeHint() const {
    if (sheetType() == SheetType::sideSheet)
        return {kSideSheetWidth, 0};
    // A bottom sheet is as high as the page on top asks.
    int height = 0;
    if (Route* top = _navigator->topRoute()) {
        if (auto* page = qobject_cast<PageRoute*>(top); page && page->page())
            height = page->page()->sizeHint().height();
    }
    return {0, height};
}

void NestedEditorSheet::relayoutSheet() {
    updateGeometry();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* bottom = qobject_cast<ModalBottomSheet*>(w)) {
            bottom->relayout();
            return;
        }
    }
}

void NestedEditorSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
    if (sheetType() != SheetType::bottomSheet) {
        painter.fillRect(rect(), QColor::fromRgba(roles.surface));
        return;
    }
    // Top corners only.
    const QRectF r(rect());
    const double radius = kBottomSheetRadius;
    QPainterPath path;
    // The rounded box is made one radius taller than the widget and then cut to it. At a height of
    // 300 it reaches 328, so the lower curves lie between 300 and 328 and are cut away.
    path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() + radius), radius, radius);
    QPainterPath box;
    box.addRect(r);
    painter.fillPath(path.intersected(box), QColor::fromRgba(roles.surfaceContainerLow));
}

// _leaving turns away a second close once a pop has been accepted. When nothing was popped the
// flag is taken back, or the sheet could never be closed again.
void NestedEditorSheet::closeSheet() {
    if (_leaving)
        return;
    _leaving = true;
    if (!Navigator::popRouteOf(this))
        _leaving = false;
}

QCoro::Task<> NestedEditorSheet::_handlePop() {
    if (_navigator->canPop()) {
        _navigator->pop();
        co_return;
    }
    auto leaving = _handleExit();
    co_await std::move(leaving);
}

QCoro::Task<> NestedEditorSheet::_handleClose() {
    QPointer<NestedEditorSheet> self(this);
    if (_navigator->canPop()) {
        const AppLocalizations texts;
        auto asked = globalState().showMessage(styledText(texts.confirmExitWindow()),
                                               MessageOptions{.title = texts.tip()});
        const std::optional<bool> answer = co_await std::move(asked);
        // A no and a dismissed question (nullopt) both differ from true, so either one keeps the
        // sheet.
        if (answer != true || !self)
            co_return;
    }
    // The sheet may have begun to close by another way while the question was open.
    if (!self || self->_leaving)
        co_return;
    auto leaving = self->_handleExit();
    co_await std::move(leaving);
}

QCoro::Task<> NestedEditorSheet::_handleExit() {
    QPointer<NestedEditorSheet> self(this);
    // This has to come before hasChanges(), which would otherwise compare a record that lacks the
    // input still held by the pages.
    emit aboutToLeave();
    if (!hasChanges()) {
        closeSheet();
        co_return;
    }
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.dataChangedSave()),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    if (!self)
        co_return;
    // A question dismissed by a tap outside or Escape is no answer: the edit stays.
    if (!answer)
        co_return;
    // A no skips this block and closes without storing. A save that returns false leaves the sheet
    // open with the edit in it.
    if (*answer && self->_props.save) {
        auto saving = self->_props.save(self);
        const bool saved = co_await std::move(saving);
        if (!saved || !self)
            co_return;
    }
    self->closeSheet();
}

}  // namespace ostrune

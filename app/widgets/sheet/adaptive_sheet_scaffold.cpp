/*
 * Wraps a body widget in a frame that suits the surface it sits on, as reported by SheetProvider
 * at each build. build() discards the old frame but keeps the body, then makes the buttons, the
 * bar and either a CommonScaffold or, for a bottom sheet, a header above or over the body. With a
 * floating header, scroll bar values pass through setScrolled() and updateBackdrop() into the
 * picture that Header paints. Nothing is built in the constructor, because the surface type and
 * the back button depend on where the widget has been placed.
 */
#include "widgets/sheet/adaptive_sheet_scaffold.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "theme/theme_font.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_colors.h"
#include "widgets/navigation/common_filter.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/scope/sheet_provider.h"

namespace ostrune {

namespace {

// Runs clockwise from the bottom left. Qt counts arc angles counter-clockwise from three o'clock,
// so 180 with a sweep of -90 leads from the left edge to the top, and 90 with -90 from the top to
// the right edge. A radius of 28 puts each arc in a 56 by 56 square; the bottom corners stay
// square.
QPainterPath topRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(rect.right() - radius, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

QString backIconName() {
#ifdef Q_OS_MACOS
    return QStringLiteral("arrow_back_ios_new");
#else
    return QStringLiteral("arrow_back");
#endif
}

}  // namespace

// The bottom sheet's header: the drag handle, the bar and a gap; when floating, drawn over the
// blurred body once that has scrolled.
class AdaptiveSheetScaffold::Header final : public QWidget {
public:
    // The top margin keeps 6 + 4 = 10 pixels free for the handle, which is painted and not a
    // widget. The fixed vertical policy holds the header at its size hint in a column; a floating
    // one gets its height from placeFloatingHeader().
    Header(AdaptiveSheetScaffold* owner, AppBar* bar) : QWidget(owner), _owner(owner) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, kDragHandleTop + kDragHandle.height(), 4, 6);
        column->setSpacing(0);
        column->addWidget(bar);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only a floating header paints its own ground, as the body lies beneath it; otherwise the
        // sheet's own fill shows through. The clip keeps the sheet's rounded top corners free of
        // both picture and fill.
        if (_owner->_floatingHeader) {
            p.setClipPath(topRoundedRect(rect(), kCornerRadius));
            if (_owner->_scrolled && !_owner->_backdrop.isNull())
                p.drawImage(rect(), _owner->_backdrop);
            // Has to come after the picture: the scrolled colour tints the blur, while the
            // unscrolled one is the plain surface colour.
            p.fillRect(rect(), _owner->headerFillColor());
            p.setClipping(false);
        }
        const ColorRoles& roles = materialRoles(this);
        const QRectF handle((width() - kDragHandle.width()) / 2.0, kDragHandleTop,
                            kDragHandle.width(), kDragHandle.height());
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(roles.onSurfaceVariant));
        p.drawRoundedRect(handle, 2, 2);
    }

private:
    AdaptiveSheetScaffold* _owner;
};

// Takes the body as a child at once, so it has an owner even if the frame is never built. _body is
// a QPointer and turns null if the body is deleted elsewhere, hence the checks before each use.
AdaptiveSheetScaffold::AdaptiveSheetScaffold(QWidget* body, QString title, bool floatingHeader,
                                             QList<IconButtonData> actions,
                                             std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _body(body),
      _title(std::move(title)),
      _floatingHeader(floatingHeader),
      _actions(std::move(actions)),
      _onBack(std::move(onBack)),
      _column(new QVBoxLayout(this)) {
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    if (_body)
        _body->setParent(this);
}

bool AdaptiveSheetScaffold::event(QEvent* event) {
    // Polished just before it is first shown in a shown window, children after it: built now,
    // the body is shown once, inside its frame, and not shown, hidden and moved as the frame is
    // made. Anywhere else it waits for its show, when it knows its place.
    if (event->type() == QEvent::Polish && !_built && parentWidget() && window()->isVisible())
        ensureBuilt();
    return QWidget::event(event);
}

void AdaptiveSheetScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ensureBuilt();
}

void AdaptiveSheetScaffold::setOnBack(std::function<void()> onBack) {
    _onBack = std::move(onBack);
    if (_built)
        build();
}

// The subscription is tried again on a later call for as long as dependOn() returns false. A
// provider change calls build() directly, past the _built check, because the surface may be a
// different one.
void AdaptiveSheetScaffold::ensureBuilt() {
    if (!_followsProvider) {
        _followsProvider = SheetProvider::dependOn(this, this, [this] { build(); });
    }
    if (!_built)
        build();
}

// Reads _type, so build() must set that before it asks for any colour.
QColor AdaptiveSheetScaffold::surfaceColor() const {
    const ColorRoles& roles = materialRoles(this);
    return roleColor(_type == SheetType::bottomSheet ? roles.surfaceContainerLow : roles.surface);
}

QColor AdaptiveSheetScaffold::headerFillColor() const {
    const QColor surface = surfaceColor();
    return _scrolled ? ColorExtension::opacity60(surface) : surface;
}

QWidget* AdaptiveSheetScaffold::makeButton(const IconButtonData& data) const {
    const IconButtonKind kind =
        _type == SheetType::bottomSheet ? IconButtonKind::tonal : IconButtonKind::standard;
    return new IconButton(kind, data);
}

// Runs on first use, on a provider change and from setOnBack(). The order matters: the body is
// moved out first, then _type and _isRoot are set, since makeButton() and the colours depend on
// the type, and only then are the parts made.
void AdaptiveSheetScaffold::build() {
    _built = true;
    // The body outlives the frame around it; on the first build it is still in no frame.
    if (_body && _content) {
        _body->hide();
        _body->setParent(this);
    }
    // Takes the frame's children along, which is why the body had to leave it first. The QPointers
    // to the old header and stack become null by themselves.
    delete _content;
    _watched.clear();
    _backdrop = QImage();

    const SheetProvider* sheet = SheetProvider::of(this);
    _type = sheet ? sheet->sheetType : SheetType::page;
    // Without a popCallback, sheet content counts as the root whatever impliesBackButton() says;
    // with one, it is the root only while no back button is implied. A page is never a root.
    const bool hasNestedPop = sheet && sheet->popCallback;
    // The first route of the sheet's own navigator is its root; a sub-page has one below it.
    _isRoot = _type != SheetType::page && (!hasNestedPop || !impliesBackButton(this));

    QList<QWidget*> actionButtons;
    for (const IconButtonData& data : _actions)
        actionButtons.append(makeButton(data));

    QWidget* own = nullptr;
    if (_type != SheetType::page) {
        if (_isRoot) {
            own = makeButton(
                IconButtonData{.icon = IconData{QStringLiteral("close")},
                               .onPressed = [self = QPointer<AdaptiveSheetScaffold>(this)] {
                                   // Closing can outlive the frame, so the callback holds a
                                   // QPointer and does nothing once the frame is gone.
                                   if (self)
                                       BuildContextExtension::safeNestedPop(self);
                               }});
            own->setObjectName(QStringLiteral("sheetClose"));
        } else {
            own = makeButton(
                IconButtonData{.icon = IconData{backIconName()},
                               .onPressed = [self = QPointer<AdaptiveSheetScaffold>(this)] {
                                   if (!self)
                                       return;
                                   // A back callback replaces the pop instead of preceding it. It
                                   // is read at the click, and nothing touches the frame after it
                                   // has run, as it may have removed it.
                                   if (self->_onBack) {
                                       self->_onBack();
                                       return;
                                   }
                                   if (Navigator* navigator = Navigator::of(self))
                                       navigator->pop();
                               }});
            own->setObjectName(QStringLiteral("sheetBack"));
        }
    } else if (impliesBackButton(this)) {
        // A page keeps the usual way back to the page under it.
        own = new IconButton(IconButtonKind::standard, backIconName());
        own->setObjectName(QStringLiteral("pageBack"));
        connect(static_cast<IconButton*>(own), &QAbstractButton::clicked, this, [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->maybePop();
        });
    }

    auto* bar = new AppBar;
    _bar = bar;
    bar->setTitle(_title);
    bar->setCenterTitle(true);
    bar->setBackgroundColor(surfaceColor());
    // A root without actions shows its close button in the place of the actions; with actions, the
    // button moves to the leading side. A root is never a page, so own is set in the first branch;
    // in the second it is null for a page with no way back.
    if (_isRoot && _actions.isEmpty()) {
        bar->setActions(genActions({own}));
    } else {
        bar->setLeading(own);
        bar->setActions(genActions(actionButtons));
    }

    if (_type != SheetType::bottomSheet) {
        CommonScaffold view;
        view.appBar = bar;
        view.body = _body;
        view.isLoading = false;
        auto* scaffold = new CommonScaffoldState(std::move(view), this);
        _content = scaffold;
        // With no header, updateBackdrop() and placeFloatingHeader() return early.
        _header = nullptr;
        _column->addWidget(scaffold);
        scaffold->show();
        update();
        return;
    }

    // Overrides the surface colour set above: the ground is painted by the sheet or the header,
    // and an opaque bar would hide the blurred backdrop.
    bar->setBackgroundColor(QColor(Qt::transparent));
    bar->setBarHeight(kBottomSheetBarHeight);
    // The bar's own title follows the theme too: the smaller size must be what it follows.
    followThemeFont(bar->titleLabel(), &TextTheme::titleLarge, -4);

    auto* content = new QWidget(this);
    _content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_floatingHeader) {
        auto* stack = new QWidget(content);
        _stack = stack;
        // The stack has no layout, since body and header overlap in it. Their geometry is set by
        // hand each time this filter sees a resize.
        stack->installEventFilter(this);
        if (_body) {
            _body->setParent(stack);
            // On a rebuild the body was hidden explicitly, and Qt does not show such a widget
            // again along with its parent.
            _body->show();
        }
        auto* header = new Header(this, bar);
        // The constructor made the frame its parent; moved into the stack, the header is deleted
        // with _content at the next build.
        header->setParent(stack);
        _header = header;
        column->addWidget(stack, 1);
        watchScrollAreas();
    } else {
        auto* header = new Header(this, bar);
        header->setParent(content);
        _header = header;
        column->addWidget(header);
        if (_body) {
            column->addWidget(_body, 1);
            _body->show();
        }
    }
    _column->addWidget(content);
    content->show();
    placeFloatingHeader();
    update();
}

// The body fills the whole stack, so its top strip lies under the header. raise() keeps the header
// above its sibling.
void AdaptiveSheetScaffold::placeFloatingHeader() {
    if (!_stack || !_header)
        return;
    if (_body)
        _body->setGeometry(_stack->rect());
    _header->setGeometry(0, 0, _stack->width(), _header->sizeHint().height());
    _header->raise();
}

bool AdaptiveSheetScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _stack && event->type() == QEvent::Resize)
        placeFloatingHeader();
    return QWidget::eventFilter(watched, event);
}

// Finds the scroll areas that exist at build time, at any depth. findChildren() leaves out the
// body itself, so a body that is a scroll area is added separately.
void AdaptiveSheetScaffold::watchScrollAreas() {
    if (!_body)
        return;
    QList<QAbstractScrollArea*> areas = _body->findChildren<QAbstractScrollArea*>();
    if (auto* own = qobject_cast<QAbstractScrollArea*>(_body.data()))
        areas.prepend(own);
    for (QAbstractScrollArea* area : areas) {
        _watched.append(area);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            // A value of 6 still counts as unscrolled, 7 as scrolled. While scrolled, each new
            // value takes a new picture, because other content now lies under the header.
            setScrolled(value > kScrolledOffset);
            if (_scrolled)
                updateBackdrop();
        });
    }
}

// Acts only when the threshold is crossed. The header needs a repaint either way, as its fill
// depends on the flag.
void AdaptiveSheetScaffold::setScrolled(bool scrolled) {
    if (_scrolled == scrolled)
        return;
    _scrolled = scrolled;
    if (!scrolled)
        _backdrop = QImage();
    if (_header)
        _header->update();
}

void AdaptiveSheetScaffold::updateBackdrop() {
    if (!_body || !_header || _header->height() <= 0)
        return;
    // What lies under the header, blurred; only the header's strip of the body.
    const QImage under = _body->grab(QRect(0, 0, _header->width(), _header->height())).toImage();
    // The body shares the header's top left corner, so the header's rectangle is valid in body
    // coordinates. The header is a sibling of the body and so never appears in its own backdrop.
    constexpr BlurFilter headerBlur{kBackdropSigma, kBackdropSigma};
    _backdrop = headerBlur.apply(under);
    _header->update();
}

void AdaptiveSheetScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves the area outside the rounded top corners unpainted.
    if (_type == SheetType::bottomSheet)
        p.fillPath(topRoundedRect(rect(), kCornerRadius), surfaceColor());
    else
        p.fillRect(rect(), surfaceColor());
}

}  // namespace ostrune

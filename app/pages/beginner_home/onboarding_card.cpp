/*
 * Shows a three-step start guide that disappears once it is completed or skipped. present() is the
 * centre: it reads the progress and the dismissed flag from the providers, marks the steps and
 * decides visibility, at construction and again whenever either value changes. The step buttons
 * call back into the card, which starts detached tasks for the profile, the node and the mode;
 * none of them marks a step done, since that comes back through the progress provider. Skipping
 * and completing both end in _dismiss(). The recommendation chips under step 1 follow the home
 * settings through a watch of their own.
 */
#include "pages/beginner_home/onboarding_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "common/async.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/home_rules.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/sheets/target_picker.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scaffold/flow_layout.h"

namespace ostrune {

namespace {

// In pixels. The check in Mark::paintEvent is centred for this value, 4 + 14 + 4 = 22, so a new
// side needs new offsets there.
constexpr int kMarkSide = 22;

// Callers name members of the themes, not values, so the callback can take size and colour from
// whatever theme is current when it runs. A weight of -1 keeps the role's own.
OstruneLine* onboardingLine(TextStyle TextTheme::*role, QColor OstruneTheme::*colour,
                            int weight = -1) {
    return new OstruneLine([role, colour, weight](const QWidget* w) {
        TextStyle style = AppTheme::of(w).textTheme.*role;
        if (weight > 0)
            style.fontWeight = weight;
        style.color = OstruneTheme::of(w).*colour;
        return style;
    });
}

// Runs fn once the frame being drawn is done, or on the next turn without a frame clock.
void afterOnboardingFrame(QWidget* widget, std::function<void()> fn) {
    // The queued call is dropped by Qt if the widget is destroyed first, but the frame clock is
    // not given the widget at all, so fn has to check for itself that its target still exists.
    if (FrameClock* clock = FrameClock::of(widget))
        clock->addPostFrameCallback(std::move(fn));
    else
        QMetaObject::invokeMethod(widget, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

// ---- step

// The round mark: the number on the accent, or a check once done.
class _OnboardingStep::Mark final : public QWidget {
public:
    Mark(int number, QWidget* parent = nullptr) : QWidget(parent), _number(number) {
        setFixedSize(kMarkSide, kMarkSide);
    }
    void setDone(bool done) {
        _done = done;
        // The mark has a fixed size, so a repaint is enough and the layout is not involved.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const OstruneTheme theme = OstruneTheme::of(this);
        const QColor base = _done ? theme.inkMuted : theme.accent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_done ? ostrune_look::withOpacity(base, 0.3) : base, 1));
        painter.setBrush(ostrune_look::withOpacity(base, 0.12));
        // A 1-pixel pen is centred on the path; the half-pixel inset keeps the whole stroke inside
        // the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (_done) {
            MaterialIcon::paint(painter, QRectF(4, 4, 14, 14), QStringLiteral("check"), 14, base);
            // Leaves before the number is drawn, which would otherwise show through the check.
            return;
        }
        TextStyle style = AppTheme::of(this).textTheme.bodySmall;
        style.fontWeight = 700;
        style.color = base;
        painter.setFont(style.toFont());
        painter.setPen(base);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_number));
    }

private:
    int _number;
    bool _done = false;
};

// The step's title, struck through once done.
class _OnboardingStep::Title final : public QWidget {
public:
    explicit Title(QString text, QWidget* parent = nullptr)
        : QWidget(parent), _text(std::move(text)) {
        // The title takes the width it is given, so a long one cannot widen the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setDone(bool done) {
        _done = done;
        update();
    }
    QSize sizeHint() const override {
        // The cast drops the fraction and the added pixel makes up for it: a width of 80.6 becomes
        // 80 + 1 = 81.
        return {static_cast<int>(ostrune_look::textWidthOf(_text, style())) + 1,
                static_cast<int>(std::ceil(style().lineHeight()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const TextStyle s = style();
        ostrune_look::paintLine(painter, QRectF(rect()), _text, s);
        if (!_done)
            return;
        // The strike ends with the text, or at the widget's edge if the text is wider: 120 pixels
        // of text in a 90-pixel widget is struck for 90.
        const double width = std::min<double>(ostrune_look::textWidthOf(_text, s), width_());
        painter.setPen(QPen(*s.color, 1));
        // The half pixel puts the line in the middle of a pixel row when the height is even: 20
        // gives 10.5, so the stroke covers one row instead of blurring over two.
        const double y = height() / 2.0 + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }

private:
    // paintEvent() has a local variable named width that hides QWidget::width(), even within its
    // own initializer; this wrapper still reaches the widget's width.
    double width_() const { return width(); }
    TextStyle style() const {
        const OstruneTheme theme = OstruneTheme::of(this);
        TextStyle s = AppTheme::of(this).textTheme.bodyMedium;
        s.fontWeight = 600;
        // The colour is set on every path, which is what lets paintEvent() dereference s.color
        // without a check.
        s.color = _done ? theme.inkMuted : theme.ink;
        return s;
    }

    QString _text;
    bool _done = false;
};

_OnboardingStep::_OnboardingStep(int number, QString title, QString description,
                                 QString actionLabel, std::function<void()> action, QWidget* parent)
    : QWidget(parent), _number(number), _title(title) {
    setObjectName(QStringLiteral("onboardingStep%1").arg(number));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _mark = new Mark(number);
    row->addWidget(_mark, 0, Qt::AlignVCenter);
    row->addSpacing(9);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // The initializer list has already copied the title into _title, so the parameter can be moved
    // from here.
    _titleLine = new Title(std::move(title));
    texts->addWidget(_titleLine);
    _description = onboardingLine(&TextTheme::bodySmall, &OstruneTheme::inkMuted);
    _description->setText(description);
    _description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(_description);
    row->addLayout(texts, 1);
    row->addSpacing(7);
    _doneText = onboardingLine(&TextTheme::bodySmall, &OstruneTheme::inkMuted);
    _doneText->setText(QStringLiteral("已完成"));
    row->addWidget(_doneText, 0, Qt::AlignVCenter);
    _button = new TonalButton(actionLabel);
    _button->setObjectName(QStringLiteral("onboardingAction"));
    _button->setCompact(true);
    _button->setContentsMargins(11, 0, 11, 0);
    // The callback is moved into the connection and lives as long as that does; an empty one makes
    // the button do nothing.
    connect(_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(_button, 0, Qt::AlignVCenter);
    // Matches the initial undone state, in which the button shows. The done text and the button
    // share the right end of the row, and setDone() shows exactly one of them.
    _doneText->hide();
}

void _OnboardingStep::setDone(bool done) {
    _done = done;
    _mark->setDone(done);
    _titleLine->setDone(done);
    _doneText->setVisible(done);
    _button->setVisible(!done);
}

// ---- recommendations

_OnboardingRecommendations::_OnboardingRecommendations(rx::Container& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingRecommendations"));
    auto* outer = new QVBoxLayout(this);
    // The left margin is the 22-pixel mark plus the 9-pixel gap after it in a step, 31 in all, so
    // the chips line up with the step titles.
    outer->setContentsMargins(31, 6, 0, 0);
    _box = new QWidget;
    new FlowLayout(7, 7, _box);
    outer->addWidget(_box);
    // Selecting the list alone keeps other changes to the home settings, such as the dismissed
    // flag, from rebuilding the chips.
    rx::watch(this, container, beginnerHomeProvider.select([](const BeginnerHomeProps& props) {
        return props.recommendations;
    }),
              [this](const QList<RecommendationItem>& items) { rebuild(items); });
}

QList<QWidget*> _OnboardingRecommendations::chips() const {
    return _chips;
}

namespace {

// A pill with a globe and the entry's name; it opens the address after asking.
class OnboardingChip final : public QWidget {
public:
    // _openable is worked out from _item because the parameter has been moved from by then. This
    // relies on _item being declared before _openable, since members are initialized in
    // declaration order.
    OnboardingChip(RecommendationItem item, QWidget* parent = nullptr)
        : QWidget(parent),
          _item(std::move(item)),
          _openable(beginner::isOpenableRecommendationUrl(_item.url)) {
        setObjectName(QStringLiteral("recommendationChip"));
        // An address that cannot be opened still gets a chip, but a disabled and dimmed one whose
        // tooltip gives the reason in place of the address.
        setToolTip(_openable ? _item.url : QStringLiteral("只能打开 http 或 https 网址"));
        setEnabled(_openable);
        setCursor(_openable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    const RecommendationItem& item() const { return _item; }

    QSize sizeHint() const override {
        const double text = std::min(ostrune_look::textWidthOf(_item.name, style()), 240.0);
        // The width adds padding 8, globe 12, gap 5, padding 8 and 2 for the border, 35 in all:
        // text of 50.3 gives 51 + 35 = 86. Names count for at most 240 pixels. The height is the
        // taller of globe and text line, plus 10 for padding and 2 for the border.
        return {static_cast<int>(std::ceil(text)) + 8 + 12 + 5 + 8 + 2,
                static_cast<int>(std::ceil(std::max(12.0, style().lineHeight()))) + 10 + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const OstruneTheme theme = OstruneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.45);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(theme.line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ostrune_look::stadiumPath(box));
        const double y = box.center().y();
        MaterialIcon::paint(painter, QRectF(box.left() + 8, y - 6, 12, 12),
                            QStringLiteral("public"), 12, theme.accent);
        // Skips the same padding, globe and gap that sizeHint() counts. With the box starting at
        // 0.5 the text begins at 25.5, and it ends 8 pixels before the right edge.
        const double left = box.left() + 8 + 12 + 5;
        ostrune_look::paintLine(painter,
                                QRectF(left, box.top(), box.right() - 8 - left, box.height()),
                                _item.name, style());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // Qt sends no mouse events to a disabled widget, so this repeats the condition the
        // constructor used for setEnabled().
        if (!_openable)
            return;
        detach(globalState().openUrl(_item.url.trimmed()), QStringLiteral("open recommendation"));
    }

private:
    TextStyle style() const {
        TextStyle s = AppTheme::of(this).textTheme.bodySmall;
        s.color = OstruneTheme::of(this).ink;
        return s;
    }

    RecommendationItem _item;
    bool _openable;
};

}  // namespace

void _OnboardingRecommendations::rebuild(const QList<RecommendationItem>& items) {
    // The second condition lets the first empty list through. _items starts out equal to it, yet
    // the code below must still run to hide the widget.
    if (items == _items && !_chips.isEmpty())
        return;
    _items = items;
    for (QWidget* chip : std::as_const(_chips)) {
        // deleteLater() waits for the event loop, so the old chips are hidden at once to keep them
        // from showing beside the new ones.
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    for (const RecommendationItem& item : items) {
        auto* chip = new OnboardingChip(item);
        _box->layout()->addWidget(chip);
        _chips << chip;
    }
    // Nothing to offer: no room, so the gap before step 2 follows step 1 directly.
    setVisible(!items.isEmpty());
}

// ---- card

_OnboardingCard::_OnboardingCard(int bottomGap, rx::Container& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("onboardingCard"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = onboardingLine(&TextTheme::bodyLarge, &OstruneTheme::ink, 700);
    title->setText(QStringLiteral("三步开始上网"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->addWidget(title, 1, Qt::AlignVCenter);
    _skip = new TextButton(QStringLiteral("跳过"));
    _skip->setObjectName(QStringLiteral("onboardingSkip"));
    connect(_skip, &QAbstractButton::clicked, this, [this] { _dismiss(); });
    header->addWidget(_skip, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(7);

    _steps << new _OnboardingStep(1, QStringLiteral("添加一个订阅"),
                                  QStringLiteral("把机场给你的链接填进来，就有了上网线路"),
                                  QStringLiteral("添加订阅"), [this] { _addProfile(); });
    _steps << new _OnboardingStep(2, QStringLiteral("挑一个节点"),
                                  QStringLiteral("选一条线路，决定你从哪里出网"),
                                  QStringLiteral("选节点"), [this] { _pickNode(); });
    _steps << new _OnboardingStep(3, QStringLiteral("开启日常代理"),
                                  QStringLiteral("一键启用，开始正常上网"),
                                  QStringLiteral("启用日常代理"), [this] { _enableDaily(); });
    column->addWidget(_steps[0]);
    _recommendations = new _OnboardingRecommendations(container, body);
    column->addWidget(_recommendations);
    column->addSpacing(9);
    column->addWidget(_steps[1]);
    column->addSpacing(9);
    column->addWidget(_steps[2]);

    _panel = new OstrunePanel(body, false, false, QMargins(13, 13, 13, 13));
    auto* outer = new QVBoxLayout(this);
    // The gap is this widget's own margin and not spacing in the parent's layout, which is why it
    // can vanish together with the card.
    outer->setContentsMargins(0, 0, 0, bottomGap);
    outer->addWidget(_panel);

    // The delivered value is ignored and present() reads both providers afresh, so either change
    // leads to the same complete update.
    const auto changed = [this](const auto&) { present(); };
    rx::listen(this, container, onboardingProgressProvider, changed);
    rx::listen(this, container, beginnerHomeProvider.select([](const BeginnerHomeProps& props) {
        return props.onboardingDismissed;
    }),
               changed);
    // Gives the card its first state. It must come after the steps are built, since present()
    // indexes all three.
    present();
}

_OnboardingStep* _OnboardingCard::step(int number) const {
    // Numbers start at 1, so step(1) is index 0. value() returns null for a number outside the
    // list, such as 0 or 4.
    return _steps.value(number - 1);
}

void _OnboardingCard::present() {
    const OnboardingProgress progress = _container.read(onboardingProgressProvider);
    const bool dismissed = _container.read(beginnerHomeProvider).onboardingDismissed;
    const bool complete = progress.hasProfile && progress.hasTarget && progress.hasActiveMode;
    // The exchange stands last so that the latch is set only when a dismissal is really due. The
    // first such call finds it false and schedules one; later calls find it true and schedule no
    // second. Waiting for the frame keeps the provider write in _dismiss() out of the
    // notification, or the constructor, that called present().
    if (complete && !dismissed && !std::exchange(_dismissScheduled, true)) {
        QPointer<_OnboardingCard> self(this);
        afterOnboardingFrame(this, [self] {
            if (self)
                self->_dismiss();
        });
    }
    // Each step follows its own flag, so steps can be completed in any order, and one reopens if
    // its flag drops while the card is showing.
    _steps[0]->setDone(progress.hasProfile);
    _steps[1]->setDone(progress.hasTarget);
    _steps[2]->setDone(progress.hasActiveMode);
    // Hidden takes no room, the bottom gap included.
    setVisible(!dismissed && !complete);
}

void _OnboardingCard::_addProfile() {
    QPointer<_OnboardingCard> self(this);
    // The card's pointer is passed as a parameter because the coroutine frame keeps its own copy
    // of it, while a capture would vanish with the temporary lambda during the wait.
    detach(
        [](QPointer<_OnboardingCard> self) -> QCoro::Task<> {
            auto asking = showCommonDialog<QString>([] {
                return new InputDialog(InputDialogProps{
                    .title = QStringLiteral("添加订阅"),
                    .value = QString(),
                    .label = QStringLiteral("订阅链接"),
                    .hint = QStringLiteral("https://..."),
                    .validationMode = AutovalidateMode::onUnfocus,
                });
            });
            const std::optional<QString> text = co_await std::move(asking);
            // Runs after the dialog, when the card may be gone. A cancelled dialog and a blank
            // entry are treated alike: nothing is added.
            if (!self || !text || text->trimmed().isEmpty())
                co_return;
            // The shared pointer stays in the coroutine frame and keeps the action alive through
            // the second wait. The card is not touched after that wait, so self needs no further
            // check.
            const std::shared_ptr<ProfilesAction> action =
                self->_container.read(profilesActionProvider.notifier());
            auto adding = action->addProfileFormURL(text->trimmed());
            co_await std::move(adding);
        }(self),
        QStringLiteral("onboarding add profile"));
}

void _OnboardingCard::_pickNode() {
    QPointer<_OnboardingCard> self(this);
    detach(
        [](QPointer<_OnboardingCard> self) -> QCoro::Task<> {
            auto picking = showBeginnerTargetPicker(self, BeginnerHomeMode::daily);
            const std::optional<BeginnerProxyTarget> picked = co_await std::move(picking);
            // No pick, or a card destroyed while the picker was open, leaves the stored target
            // unchanged.
            if (!self || !picked)
                co_return;
            // Only saves the target and applies nothing; the third step does that for the same
            // daily mode.
            self->_container.read(beginnerHomeControllerProvider)
                ->saveTarget(BeginnerHomeMode::daily, *picked);
        }(self),
        QStringLiteral("onboarding pick node"));
}

void _OnboardingCard::_enableDaily() {
    auto controller = _container.read(beginnerHomeControllerProvider);
    detach(controller->applyMode(BeginnerHomeMode::daily, beginnerTargetPicker(this)),
           QStringLiteral("onboarding enable daily"));
}

void _OnboardingCard::_dismiss() {
    // The update function copies the current settings and changes one field, so the
    // recommendations and the rest are kept. Running it again after the flag is set yields the
    // same value, so a skip followed by a scheduled dismissal does no harm.
    _container.read(beginnerHomeProvider.notifier())->update([](const BeginnerHomeProps& props) {
        BeginnerHomeProps next = props;
        next.onboardingDismissed = true;
        return next;
    });
}

}  // namespace ostrune

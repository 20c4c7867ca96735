/*
 * Draws one routing rule as a card with its type, its content, an info button while it is invalid,
 * and its target. RuleItem takes new props through showRule(), which judges the rule and fills the
 * texts, and then through buildItem() when the card's style has to change. That order matters,
 * since the card's danger style comes from the fresh verdict. The text widgets live in a body that
 * moves from card to card, and RuleTextLine looks up its font and colour in the surrounding theme
 * each time it paints.
 */
#include "views/rules/rule_item.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/color_scheme.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "widgets/list/decoration_list_item.h"

namespace ostrune {

// ---- RuleTextLine ----

RuleTextLine::RuleTextLine(QString text, Size size, ColorOf color, int maxLines, QWidget* parent)
    : QWidget(parent),
      _text(std::move(text)),
      _size(size),
      _color(std::move(color)),
      _maxLines(std::max(1, maxLines)) {
    // The width hint is ignored, so a layout may squeeze the line below its text's width and let
    // it be cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Until the text is cut, the mouse goes through to the card beneath; updateCut() switches
    // this.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont RuleTextLine::textFont() const {
    const TextTheme& theme = AppTheme::of(this).textTheme;
    return TextStyleExtension::toJetBrainsMono(_size == Size::bodyLarge ? theme.bodyLarge
                                                                        : theme.bodyMedium)
        .toFont();
}

QColor RuleTextLine::color() const {
    if (_color)
        return _color(this);
    return palette().color(QPalette::WindowText);
}

QSize RuleTextLine::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    // One line per line break plus one, held between 1 and _maxLines: two breaks with a maximum of
    // 2 ask for 2 lines.
    const int lines = std::min<int>(_maxLines, std::max<int>(1, _text.count(QChar::LineFeed) + 1));
    // Rounded up with a pixel to spare: eliding at the rounded-down advance would cut the text.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 1,
            static_cast<int>(std::ceil(metrics.height())) * lines};
}

// No minimum width, but one line of height, so a narrow row shortens the text and does not force
// the list wider.
QSize RuleTextLine::minimumSizeHint() const {
    return {0, QFontMetrics(textFont()).height()};
}

// Both updateCut() and paintEvent() take their lines from here, so the tooltip agrees with what is
// drawn.
QStringList RuleTextLine::shownLines() const {
    const QFontMetrics metrics(textFont());
    // The width can be 0 before the first layout; 1 keeps the measuring below meaningful.
    const int width = std::max(1, contentsRect().width());
    // Line breaks from outside text are shown as blanks: a rule line has none.
    QString rest = _text;
    rest.replace(QChar::LineFeed, QChar::Space).replace(QChar::CarriageReturn, QChar::Space);
    QStringList lines;
    for (int line = 0; line < _maxLines && !rest.isEmpty(); ++line) {
        // The last permitted line takes all that is left and is the only one that can get an
        // ellipsis. With two lines of 20 characters, a text of 30 splits into 20 and 10, while one
        // of 50 has its last 30 elided.
        if (line == _maxLines - 1) {
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        qsizetype fit = rest.size();
        // Breaks at a character, not at a word. At least one character is taken even when it is
        // too wide, so each pass shortens the rest.
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
            --fit;
        lines << rest.left(fit);
        rest = rest.mid(fit);
    }
    return lines;
}

void RuleTextLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The theme around it, and with it the font, is known once it is placed.
    updateGeometry();
}

void RuleTextLine::setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    updateGeometry();
    // A new text at the same width brings no resize event, so the cut is worked out here as well.
    updateCut();
    update();
}

void RuleTextLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCut();
}

// Lines that were merely split join up to the full text again, and an ellipsis makes them differ.
// The full text gets the same blanks as in shownLines(); otherwise "a", a line break and "b" would
// count as cut although "a b" is shown whole.
void RuleTextLine::updateCut() {
    const QStringList lines = shownLines();
    QString joined;
    for (const QString& line : lines)
        joined += line;
    QString whole = _text;
    whole.replace(QChar::LineFeed, QChar::Space).replace(QChar::CarriageReturn, QChar::Space);
    _cut = joined != whole;
    setToolTip(_cut ? _text : QString());
    // A widget that is transparent for the mouse gets no tooltip, so a cut line has to accept
    // mouse events.
    setAttribute(Qt::WA_TransparentForMouseEvents, !_cut);
}

void RuleTextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(textFont());
    painter.setPen(color());
    const QFontMetrics metrics(painter.font());
    const QStringList lines = shownLines();
    const int total = metrics.height() * static_cast<int>(lines.size());
    // Centres the block of lines; drawText() takes the baseline, hence the ascent. At height 40
    // with one line of height 20 and ascent 15, y is 10 + 15 = 25.
    int y = (height() - total) / 2 + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPoint(0, y), line);
        y += metrics.height();
    }
}

// ---- RuleItem ----

RuleValidity RuleItem::_checkInvalid(const Rule& rule, bool allowMatchTarget,
                                     const std::function<bool(const Rule&)>& onCheckInvalid) {
    // An unknown action outranks ruleAction: such a rule is judged by its target even if
    // ruleAction says SUB_RULE. A missing target becomes an empty text, matches no built-in name
    // and goes on to the callback.
    if (rule.ruleAction != RuleAction::SUB_RULE || rule.unknownAction) {
        const QString target = rule.ruleTarget.value_or(QString()).toUpper();
        if (target == QLatin1String("DIRECT"))
            return {false, RuleTargetMark::direct};
        if (target == QLatin1String("REJECT"))
            return {false, RuleTargetMark::reject};
        // When MATCH is not allowed it falls through and is judged like an ordinary name.
        if (allowMatchTarget && target == QLatin1String("MATCH"))
            return {false, RuleTargetMark::match};
    }
    const bool invalid = onCheckInvalid ? onCheckInvalid(rule) : true;
    return {invalid, invalid ? RuleTargetMark::invalid : RuleTargetMark::checked};
}

QColor RuleItem::colorOf(RuleTargetMark mark, const ColorRoles& roles) {
    const QRgb accent = roles.tertiary != 0 ? roles.tertiary : roles.secondary;
    switch (mark) {
        case RuleTargetMark::direct:
            return QColor::fromRgba(harmonize(AppColors::green, roles.primary));
        case RuleTargetMark::reject:
            return QColor::fromRgba(harmonize(AppColors::orange, roles.primary));
        case RuleTargetMark::match:
        case RuleTargetMark::checked:
            return QColor::fromRgba(accent);
        case RuleTargetMark::invalid:
            return QColor::fromRgba(roles.error);
    }
    return QColor::fromRgba(roles.error);
}

QString RuleItem::invalidMessage(const Rule& rule) {
    const AppLocalizations texts;
    // Tests the action the same way as _checkInvalid(), so the message names the field that was
    // judged. A missing name leaves an empty text in it.
    if (rule.ruleAction == RuleAction::SUB_RULE && !rule.unknownAction)
        return texts.invalidSubRule(rule.subRule.value_or(QString()));
    return texts.invalidPolicy(rule.ruleTarget.value_or(QString()));
}

namespace {

QString ruleTypeName(const Rule& rule) {
    // A type the app does not list is shown as the line spelled it.
    return rule.unknownAction ? *rule.unknownAction : enumName(rule.ruleAction);
}

// A RULE_SET rule keeps its operand in ruleProvider, other rules in content. An unknown action is
// read from content whatever ruleAction holds.
QString ruleSecondLine(const Rule& rule) {
    if (rule.ruleAction == RuleAction::RULE_SET && !rule.unknownAction)
        return rule.ruleProvider.value_or(QString());
    return rule.content.value_or(QString());
}

// An empty result means there is nothing to show, and showRule() then hides the target line.
std::optional<QString> ruleTargetText(const Rule& rule) {
    if (rule.ruleAction == RuleAction::SUB_RULE && !rule.unknownAction)
        return rule.subRule;
    return rule.ruleTarget;
}

}  // namespace

// The compact info button of an invalid row, drawn in the error colour of the theme around it.
class RuleInfoButton final : public QAbstractButton {
public:
    RuleInfoButton() {
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, while a click does not take the focus.
        setFocusPolicy(Qt::TabFocus);
    }
    double glyphSize() const { return NumExt::ap(16); }
    QSize sizeHint() const override {
        // Leaves 4 around the glyph on each side: a glyph size of 16 gives a button of 24.
        const int side = static_cast<int>(std::ceil(glyphSize())) + 8;
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor error = QColor::fromRgba(AppTheme::of(this).colorScheme.roles.error);
        // Pressed wins over hovered, so the stronger layer shows while the button is held down.
        if (isDown() || underMouse()) {
            QColor layer = error;
            layer.setAlphaF(isDown() ? 0.12 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawEllipse(QRectF(rect()));
        }
        MaterialIcon::paint(painter, QRectF(rect()), QStringLiteral("info"), glyphSize(), error);
    }
};

namespace {

// The message is taken by value so that the coroutine owns its text: the row may show another
// rule, or be gone, before the message closes.
QCoro::Task<> showRuleInvalidMessage(QString message) {
    auto shown = globalState().showMessage(styledText(message),
                                           MessageOptions{.title = AppLocalizations().tip()});
    co_await std::move(shown);
}

}  // namespace

RuleItem::RuleItem(RuleItemProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)) {
    // Created without a parent; buildItem() hands it to the card as its title.
    _body = new QWidget;
    _row = new QHBoxLayout(_body);
    _row->setContentsMargins(0, 0, 8, 0);
    _row->setSpacing(8);

    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _type = new RuleTextLine(QString(), RuleTextLine::Size::bodyLarge);
    _type->setObjectName(QStringLiteral("ruleType"));
    _content = new RuleTextLine(QString(), RuleTextLine::Size::bodyMedium, [](const QWidget* self) {
        return ColorExtension::opacity60(self->palette().color(QPalette::WindowText));
    });
    _content->setObjectName(QStringLiteral("ruleContent"));
    // The stretches above and below keep the two lines together in the middle of a taller row.
    column->addStretch(1);
    column->addWidget(_type);
    column->addWidget(_content);
    column->addStretch(1);
    _row->addWidget(main, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showRule();
    buildItem();
}

void RuleItem::setProps(RuleItemProps props) {
    _props = std::move(props);
    showRule();
    // Compared with what the card was built with, not with the previous props. A new rule with the
    // same three flags only changes texts, while going from valid to invalid rebuilds the card.
    if (_props.isSelected != _builtSelected || _props.isSelecting != _builtSelecting ||
        _validity.invalid != _builtDanger)
        buildItem();
}

// Asks isHidden(), not isVisible(): the latter is also false while a parent is not on screen yet,
// and the line would then seem to be missing.
RuleTextLine* RuleItem::targetLine() const {
    return _target && !_target->isHidden() ? _target : nullptr;
}

QAbstractButton* RuleItem::infoButton() const {
    return _info && !_info->isHidden() ? _info : nullptr;
}

void RuleItem::showRule() {
    const Rule& rule = _props.rule;
    setObjectName(QStringLiteral("rule_%1").arg(rule.id));
    // Judged first, since the button, its tooltip and the target's colour below depend on the
    // verdict.
    _validity = _checkInvalid(rule, _props.allowMatchTarget, _props.onCheckInvalid);
    _type->setText(ruleTypeName(rule));
    _content->setText(ruleSecondLine(rule));

    if (_validity.invalid && !_info) {
        _info = new RuleInfoButton;
        _info->setObjectName(QStringLiteral("ruleInvalidInfo"));
        _info->setAttribute(Qt::WA_Hover);
        // The rule is read at the click, so a re-used row explains the rule it shows then.
        connect(_info, &QAbstractButton::clicked, this, [this] {
            detach(showRuleInvalidMessage(invalidMessage(_props.rule)),
                   QStringLiteral("RuleItem.info"));
        });
        // Index 1 is right after the text column, so the button stands before the target even when
        // the target was added earlier.
        _row->insertWidget(1, _info, 0, Qt::AlignVCenter);
    }
    if (_info) {
        _info->setToolTip(_validity.invalid ? invalidMessage(rule) : QString());
        _info->setVisible(_validity.invalid);
    }

    const std::optional<QString> target = ruleTargetText(rule);
    if (target && !_target) {
        // The mark is read when painting: a re-used row shows its new rule's colour.
        _target =
            new RuleTextLine(*target, RuleTextLine::Size::bodyMedium, [this](const QWidget* self) {
                return colorOf(_validity.mark, AppTheme::of(self).colorScheme.roles);
            });
        _target->setObjectName(QStringLiteral("ruleTarget"));
        // Shown whole up to 160 wide; the content gives way first.
        _target->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        _target->setMaximumWidth(160);
        _row->addWidget(_target, 0, Qt::AlignVCenter);
    }
    if (_target) {
        _target->setText(target.value_or(QString()));
        _target->setVisible(target.has_value());
        // setText() returns early for an equal text, yet the mark may have changed, so the repaint
        // is requested here.
        _target->update();
    }
}

void RuleItem::buildItem() {
    _builtSelected = _props.isSelected;
    _builtSelecting = _props.isSelecting;
    _builtDanger = _validity.invalid;
    if (_item) {
        // The rule's texts move to the new card. The old one may be running the tap that led
        // here, so it goes later.
        _body->setParent(nullptr);
        layout()->removeWidget(_item);
        _item->hide();
        _item->deleteLater();
    }
    // The callbacks read the props in force when tapped: a re-used row calls for its new rule.
    // Copies run, since a call may hand this row new props.
    _item = new SelectedDecorationListItem(SelectedDecorationListItemProps{
        .isSelected = _props.isSelected,
        .isSelecting = _props.isSelecting,
        .title = _body,
        .onSelected =
            [this](bool) {
                if (const auto onSelected = _props.onSelected)
                    onSelected();
            },
        .onPressed =
            [this] {
                const Rule rule = _props.rule;
                if (const auto onEdit = _props.onEdit)
                    onEdit(rule);
            },
        .horizontalTitleGap = 0,
        .isDanger = _validity.invalid,
        .minVerticalPadding = 0,
    });
    layout()->addWidget(_item);
    // Changing its parent hides a widget, so a body taken from an old card has to be shown again.
    _body->show();
    _item->show();
}

}  // namespace ostrune

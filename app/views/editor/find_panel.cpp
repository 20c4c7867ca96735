/*
 * Draws the find bar and ties its widgets to an EditorFindController, which does the searching.
 * Typing, the two switches and the buttons go straight to the controller's slots; its
 * resultChanged and openChanged signals come back to refresh the counter, the buttons and the
 * panel's height. One set of widgets serves both layouts, and arrange() moves it into new rows
 * when the mobile flag changes. Colours are set on construction and compared again at each paint.
 */
#include "views/editor/find_panel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/theme_font.h"
#include "views/editor/editor_find.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"

namespace ostrune {

namespace {

constexpr int kMarginAcross = 16;
constexpr int kMarginDown = 12;
// A strip below the painted surface: the layout keeps the widgets out of it and paintEvent leaves
// it unfilled, so both must use the same value.
constexpr int kBottomMargin = 8;
constexpr int kFindGap = 12;

// The button comes back without a parent; arrange() makes the panel its owner.
IconButton* smallButton(IconButtonKind kind, const QString& icon, const QString& name) {
    auto* button = new IconButton(kind, icon);
    button->setObjectName(name);
    button->setIconSize(16);
    return button;
}

// The outlined frame around the input and its switches.
class InputBox final : public QWidget {
public:
    explicit InputBox(QLineEdit* input) : _input(input) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorRoles& roles = materialRoles(this);
        const bool focused = _input->hasFocus();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = focused ? 2 : 1;
        p.setPen(QPen(roleColor(focused ? roles.primary : roles.outline), width));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so without the inset half the stroke would be cut off at
        // the widget's edge. The inset is 1 for the focused frame and 0.5 for the plain one.
        p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 4,
                          4);
    }

private:
    QLineEdit* _input;
};

}  // namespace

FindToggle::FindToggle(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the focus in the input, so typing can go on after a switch is flipped.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSide, kSide);
    followThemeFont(this, &TextTheme::labelMedium);
}

// The fill needs Qt::NoPen, so each branch sets the label's pen last; the text below is drawn with
// whatever pen is then current.
void FindToggle::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = materialRoles(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(roles.primary));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(roleColor(roles.onPrimary));
    } else {
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(roles.onSurface, 0.08));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        p.setPen(roleColor(roles.onSurfaceVariant));
    }
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

FindPanel::FindPanel(EditorFindController* controller, bool mobile, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _mobile(mobile),
      _input(new QLineEdit),
      _case(new FindToggle(QStringLiteral("Aa"))),
      _regex(new FindToggle(QStringLiteral(".*"))),
      _result(new QLabel),
      _previous(smallButton(IconButtonKind::standard, QStringLiteral("arrow_upward"),
                            QStringLiteral("findPrevious"))),
      _next(smallButton(IconButtonKind::standard, QStringLiteral("arrow_downward"),
                        QStringLiteral("findNext"))),
      _close(smallButton(IconButtonKind::filled, QStringLiteral("close"),
                         QStringLiteral("findClose"))) {
    setObjectName(QStringLiteral("findPanel"));
    // Not in the initialiser list: the header declares _inputBox before _input, so its initialiser
    // would run while _input is still unset. It must also exist before the event filter is
    // installed, which repaints it on focus changes.
    _inputBox = new InputBox(_input);
    _input->setObjectName(QStringLiteral("findInput"));
    _input->setFrame(false);
    _input->setAttribute(Qt::WA_MacShowFocusRect, false);
    _input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    followThemeFont(_input, &TextTheme::bodyMedium);
    _input->installEventFilter(this);
    _case->setObjectName(QStringLiteral("findCase"));
    _regex->setObjectName(QStringLiteral("findRegex"));
    _result->setObjectName(QStringLiteral("findResult"));
    _result->setTextFormat(Qt::PlainText);
    followThemeFont(_result, &TextTheme::bodyMedium);

    // As tall as a line of the body text, plus 8 above and below.
    _inputBox->setFixedHeight(qRound(currentMeasure().bodyMediumHeight()) + 16);
    _inputBox->setMaximumWidth(kInputMaxWidth);
    _inputBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inputRow = new QHBoxLayout(_inputBox);
    inputRow->setContentsMargins(12, 0, 4, 0);
    inputRow->setSpacing(2);
    inputRow->addWidget(_input, 1);
    inputRow->addWidget(_case, 0, Qt::AlignVCenter);
    inputRow->addWidget(_regex, 0, Qt::AlignVCenter);

    connect(_input, &QLineEdit::textChanged, controller, &EditorFindController::setPattern);
    connect(_case, &QAbstractButton::toggled, controller, &EditorFindController::setCaseSensitive);
    connect(_regex, &QAbstractButton::toggled, controller, &EditorFindController::setRegex);
    connect(_previous, &QAbstractButton::clicked, controller, &EditorFindController::previous);
    connect(_next, &QAbstractButton::clicked, controller, &EditorFindController::next);
    connect(_close, &QAbstractButton::clicked, controller, &EditorFindController::close);
    connect(controller, &EditorFindController::resultChanged, this, &FindPanel::updateResult);
    connect(controller, &EditorFindController::openChanged, this, &FindPanel::updateOpen);

    // The signals report only later changes, so the first state is set by hand. arrange() also
    // gives the loose parts their parent.
    arrange();
    applyColours();
    updateResult();
    updateOpen(controller->isOpen());
}

void FindPanel::setMobile(bool mobile) {
    if (mobile == _mobile)
        return;
    // Set before the calls below: arrange() chooses the rows by it, and preferredHeight() the open
    // height, 60 or 112. While find is open, updateOpen() also puts the focus back into the input.
    _mobile = mobile;
    arrange();
    updateOpen(_controller->isOpen());
}

int FindPanel::preferredHeight() const {
    if (!_controller->isOpen())
        return 0;
    return _mobile ? kMobileHeight : kWideHeight;
}

QSize FindPanel::sizeHint() const {
    return {kInputMaxWidth, preferredHeight()};
}

void FindPanel::arrange() {
    // The parts move to the new layout; the old one and its rows go.
    for (QWidget* w : {_inputBox, static_cast<QWidget*>(_result), static_cast<QWidget*>(_previous),
                       static_cast<QWidget*>(_next), static_cast<QWidget*>(_close)})
        w->setParent(this);
    // A widget holds only one layout, so the old one must be gone before the new column is
    // installed. Deleting it takes the nested rows along but not the widgets, which belong to the
    // panel.
    delete layout();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(_previous);
    buttons->addWidget(_next);
    buttons->addSpacing(4);
    buttons->addWidget(_close);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginAcross, kMarginDown, kMarginAcross,
                               kMarginDown + kBottomMargin);
    column->setSpacing(kFindGap);
    if (_mobile) {
        auto* top = new QHBoxLayout;
        top->addWidget(_result);
        top->addStretch(1);
        top->addLayout(buttons);
        column->addLayout(top);
        column->addWidget(_inputBox);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(kFindGap);
        row->addWidget(_inputBox, 1);
        row->addWidget(_result);
        row->addStretch(0);
        row->addLayout(buttons);
        column->addLayout(row);
    }
    // setParent() leaves a widget hidden when its parent changes, so the parts are shown
    // explicitly; they still appear only together with the panel.
    for (QWidget* w : {_inputBox, static_cast<QWidget*>(_result), static_cast<QWidget*>(_previous),
                       static_cast<QWidget*>(_next), static_cast<QWidget*>(_close)})
        w->show();
}

// The controller counts from 0 and the label from 1: index 0 of 5 matches reads 1/5. Without a
// result both step buttons are off.
void FindPanel::updateResult() {
    const bool has = _controller->hasResult();
    _result->setText(has ? QStringLiteral("%1/%2")
                               .arg(_controller->currentIndex() + 1)
                               .arg(_controller->matches().size())
                         : AppLocalizations().none());
    _previous->setEnabled(has);
    _next->setEnabled(has);
}

void FindPanel::updateOpen(bool open) {
    // The height comes from the controller, not from the argument, so isOpen() must already give
    // the new state when openChanged is emitted. Closed gives a fixed height of 0.
    setFixedHeight(preferredHeight());
    setVisible(open);
    if (open)
        _input->setFocus();
    updateGeometry();
}

void FindPanel::applyColours() {
    const ColorRoles& roles = materialRoles(this);
    // paintEvent compares against this copy. Without it each paint would set the palettes again.
    _appliedRoles = roles;
    QPalette palette = _input->palette();
    palette.setColor(QPalette::Text, roleColor(roles.onSurface));
    palette.setColor(QPalette::PlaceholderText, roleColor(roles.onSurfaceVariant));
    palette.setColor(QPalette::Highlight, withAlpha(roles.primary, 0.4));
    palette.setColor(QPalette::HighlightedText, roleColor(roles.onSurface));
    _input->setPalette(palette);
    QPalette result = _result->palette();
    result.setColor(QPalette::WindowText, roleColor(roles.onSurfaceVariant));
    _result->setPalette(result);
}

void FindPanel::paintEvent(QPaintEvent*) {
    // A panel moved under another theme follows it.
    if (materialRoles(this) != _appliedRoles)
        applyColours();
    QPainter p(this);
    // Stops 8 above the bottom: of a panel 60 high, the top 52 are filled.
    p.fillRect(rect().adjusted(0, 0, 0, -kBottomMargin), roleColor(materialRoles(this).surface));
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Returning true keeps Enter from the line edit, so its own returnPressed does not
            // fire. Other keys go on to the input.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The focus stays in the input; without a result Enter does nothing.
                if (_controller->hasResult())
                    _controller->next();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            _inputBox->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ostrune

/*
 * Edits the five ports as one form, since they are checked against each other. The constructor
 * fills parallel lists of fields, forms, opening texts and touched flags, all indexed by
 * PortDialog::Field. Typing marks a field and rechecks the marked ones; submitting validates all
 * five, writes the changed ones and closes the route. The four further fields sit in _more, whose
 * height follows the _reveal animation that setExpanded starts. Reset skips the form and writes
 * fixed values after a question.
 */
#include "views/config/port_dialog.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "models/input_checks.h"
#include "providers/settings.h"
#include "theme/motion/curves.h"
#include "views/common/setting_rows.h"
#include "widgets/common/common_expand_icon.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/form_field.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

constexpr Duration kRevealDuration{200};

// Takes the loop index of the fields. The default branch serves tproxy, the one Field value
// without a case.
QString labelOf(int field) {
    const AppLocalizations texts;
    switch (field) {
        case PortDialog::mixed:
            return texts.mixedPort();
        case PortDialog::http:
            return texts.port();
        case PortDialog::socks:
            return texts.socksPort();
        case PortDialog::redir:
            return texts.redirPort();
        default:
            return texts.tproxyPort();
    }
}

// The order has to match PortDialog::Field, because the constructor reads the list by field index.
QList<qint64> portsOf(const PatchClashConfig& config) {
    return {config.mixedPort, config.port, config.socksPort, config.redirPort, config.tproxyPort};
}

// The counterpart of portsOf in the same order: field 2 is socks and selects socksPort. The index
// is not checked and must lie between 0 and 4.
void setPort(PatchClashConfig& config, int field, qint64 value) {
    qint64* ports[] = {&config.mixedPort, &config.port, &config.socksPort, &config.redirPort,
                       &config.tproxyPort};
    *ports[field] = value;
}

QString messageOf(InputProblem problem, const QString& label) {
    const AppLocalizations texts;
    switch (problem) {
        case InputProblem::empty:
            return texts.emptyTip(label);
        case InputProblem::notNumber:
            return texts.numberTip(label);
        case InputProblem::notUrl:
            return texts.urlTip(label);
        case InputProblem::portRange:
            return texts.portTip(label);
        case InputProblem::portConflict:
            return texts.portConflictTip();
    }
    // Reached only by a value outside the enumeration. Without a default branch the compiler can
    // warn when a new problem has no case.
    return {};
}

}  // namespace

PortDialog::PortDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PortDialog"));
    const AppLocalizations texts;
    // Read once: the form edits what was stored when it opened.
    const QList<qint64> ports = portsOf(globalState().container().read(patchClashConfigProvider));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldGap);
    _more = new QWidget;
    auto* moreColumn = new QVBoxLayout(_more);
    // The gap above the first further field belongs to the part that folds away.
    moreColumn->setContentsMargins(0, 0, 0, 0);
    moreColumn->setSpacing(kFieldGap);
    // Spacing here would appear in one step as soon as _more is shown, a jump of 24 before the
    // reveal has moved.
    column->setSpacing(0);

    for (int i = 0; i < 5; ++i) {
        auto* field = new TextField(TextFieldBorder::outlined);
        field->setObjectName(QStringLiteral("port_%1").arg(i));
        field->setLabel(labelOf(i));
        field->setLines(1, 1);
        field->setSubmitOnEnter(true);
        // Filled before textChanged is connected below, so the stored values do not count as
        // typed.
        field->setText(QString::number(ports.at(i)));
        // Read back from the field, so the comparison on submit is between two texts of the same
        // origin.
        _opened.append(field->text());
        _touched.append(false);
        _fields.append(field);
        _forms.append(new FormField(
            field,
            [this, i](const QString&) -> std::optional<QString> {
                // Collected anew on each check, because a conflict depends on what the other
                // fields hold now. The flag is false for the mixed port alone; the other four are
                // the ones a reset sets to 0.
                QList<PortField> all;
                for (int j = 0; j < _fields.size(); ++j)
                    all.append(PortField{_fields.at(j)->text(), j != mixed});
                const std::optional<InputProblem> problem = checkPort(all, i);
                if (!problem)
                    return std::nullopt;
                return messageOf(*problem, labelOf(i));
            },
            AutovalidateMode::disabled));
        connect(field, &TextField::textChanged, this, [this, i] {
            // Has to come first, or the first edit of a field would not be checked.
            _touched[i] = true;
            revalidateTouched();
        });
        connect(field, &TextField::submitted, this, [this] { _handleUpdate(); });
        if (i == mixed) {
            column->addWidget(field);
        } else {
            // The gap of 24 lies inside _more and so folds away with it.
            if (i == http)
                moreColumn->addSpacing(kFieldGap);
            moreColumn->addWidget(field);
        }
    }
    column->addWidget(_more);
    // The folded state set by hand, matching _expanded being false, since no animation has run
    // yet.
    _more->setMaximumHeight(0);
    _more->hide();

    auto* expand = new IconButton(IconButtonKind::standard, QString());
    _expandIcon = new CommonExpandIcon(false, expand);
    // The icon lies on top of the button and would otherwise take the clicks meant for it.
    _expandIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    _expandIcon->setGeometry(8, 8, 24, 24);
    expand->setObjectName(QStringLiteral("expand"));
    connect(expand, &QAbstractButton::clicked, this, [this] { _handleMore(); });
    _expandButton = expand;

    auto* reset = new TextButton(texts.reset());
    connect(reset, &QAbstractButton::clicked, this,
            [this] { detach(_handleReset(), QStringLiteral("port reset")); });
    _resetButton = reset;
    auto* submit = new TextButton(texts.submit());
    connect(submit, &QAbstractButton::clicked, this, [this] { _handleUpdate(); });
    _submitButton = submit;

    _frame = new CommonDialog(globalState().container(), texts.port(), content, {reset, submit});
    _frame->addLeadingAction(expand);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // Focus given to the dialog lands in the mixed port's editor.
    setFocusProxy(_fields.first()->editor());

    _reveal = new AnimationController(this, kRevealDuration);
    connect(_reveal, &AnimationController::valueChanged, this,
            [this](double value) { applyReveal(value); });
}

// Runs on every step of the animation. With further fields 200 high, a value of 0.5 allows 100; at
// 0 the part is hidden, so its fields cannot take the focus.
void PortDialog::applyReveal(double value) {
    const int full = _more->sizeHint().height();
    // Once open the fields take what they need, messages under them included.
    _more->setMaximumHeight(value >= 1.0 ? QWIDGETSIZE_MAX
                                         : static_cast<int>(std::lround(value * full)));
    _more->setVisible(value > 0);
}

// Asking for the current state does nothing, so a failed submit with the fields already open
// starts no second animation.
void PortDialog::setExpanded(bool expanded) {
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    _expandIcon->setExpanded(expanded);
    _reveal->animateTo(expanded ? 1.0 : 0.0, kRevealDuration, Curves::easeOut());
}

void PortDialog::_handleMore() {
    setExpanded(!_expanded);
}

bool PortDialog::validate(int index) {
    return _forms.at(index)->validate();
}

void PortDialog::revalidateTouched() {
    for (int i = 0; i < _fields.size(); ++i) {
        // A field with a message is rechecked even if untouched, because an edit elsewhere may
        // have settled its conflict.
        if (_touched.at(i) || _fields.at(i)->hasError())
            validate(i);
    }
}

void PortDialog::_handleUpdate() {
    // All five, shown or not: a hidden field with a bad text would otherwise be stored.
    bool valid = true;
    bool hiddenInvalid = false;
    for (int i = 0; i < _fields.size(); ++i) {
        // No early exit: every bad field gets its message in one go.
        if (!validate(i)) {
            valid = false;
            hiddenInvalid = hiddenInvalid || i != mixed;
        }
    }
    if (!valid) {
        // A message in a folded field would go unseen. If only the mixed port is bad, the part
        // stays as it is.
        if (hiddenInvalid)
            setExpanded(true);
        return;
    }
    // Only what the user changed, onto the record as it is now: a port changed elsewhere
    // meanwhile stays.
    QList<std::pair<int, qint64>> changed;
    for (int i = 0; i < _fields.size(); ++i) {
        // With "7890" at opening and "7891" now, the mixed port is added as 0 and 7891. The
        // dereference relies on the validation above having passed.
        if (_fields.at(i)->text() != _opened.at(i))
            changed.append({i, *parseInteger(_fields.at(i)->text())});
    }
    updateSetting(patchClashConfigProvider, [&](PatchClashConfig& config) {
        for (const auto& [field, value] : changed)
            setPort(config, field, value);
    });
    // Comes last, as the dialog may go away with its route.
    Navigator::popRouteOf(this);
}

QCoro::Task<> PortDialog::_handleReset() {
    const AppLocalizations texts;
    // The dialog can be destroyed while the question is open, so after the co_await it is reached
    // only through this pointer.
    QPointer<PortDialog> self(this);
    auto asked = globalState().showMessage(styledText(texts.resetTip()),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    if (answer != true)
        co_return;
    // Captures nothing, so a confirmed reset is stored even when the dialog is gone. Texts typed
    // into the form are ignored.
    updateSetting(patchClashConfigProvider, [](PatchClashConfig& config) {
        config.mixedPort = 7890;
        config.port = 0;
        config.socksPort = 0;
        config.redirPort = 0;
        config.tproxyPort = 0;
    });
    if (self)
        Navigator::popRouteOf(self);
}

}  // namespace ostrune

/*
 * Records a key combination for one action and stores it in the list behind hotKeyActionsProvider.
 * While the recorder lives, a filter on the application takes every key event; _held tracks the
 * physical keys that are down, and each press rebuilds _recorded from it and redraws the row of
 * keys. Confirm checks the combination before storing it, while remove stores the action without a
 * key. The flag in hotKeyRecordingProvider is raised in the constructor and lowered in the
 * destructor.
 */
#include "views/hotkey/hot_key_recorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "platform/keyboard_key_ext.h"
#include "platform/physical_key_reader.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

// The label of a modifier: that of its first key.
QString modifierLabel(KeyboardModifier modifier) {
    const QList<PhysicalKey> keys = physicalKeys(modifier);
    // A modifier with no physical key falls back to its enum name.
    return keys.isEmpty() ? enumName(modifier) : KeyboardKeyExt::label(keys.first().usbHidUsage);
}

// A QSet has no fixed order; walking the enum shows the same modifiers in the same order each
// time.
QList<KeyboardModifier> orderedModifiers(const QSet<KeyboardModifier>& modifiers) {
    QList<KeyboardModifier> ordered;
    for (KeyboardModifier each : enumValues<KeyboardModifier>()) {
        if (modifiers.contains(each))
            ordered.append(each);
    }
    return ordered;
}

// Takes the text by value: a coroutine can outlive its caller's string once it suspends.
QCoro::Task<> tell(QString text) {
    auto shown = globalState().showMessage(styledText(text),
                                           MessageOptions{.title = AppLocalizations().tip()});
    co_await std::move(shown);
}

QLabel* boxLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text, so a label with a character such as < is shown as it is.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(16);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Modifiers are joined by spaces and the key follows a plus: labels Ctrl, Shift and A give "Ctrl
// Shift+A". A binding without a key gives an empty string.
QString hotKeyText(const HotKeyAction& binding) {
    if (!binding.key)
        return QString();
    QStringList modifiers;
    for (KeyboardModifier each : orderedModifiers(binding.modifiers))
        modifiers.append(modifierLabel(each));
    const QString key = KeyboardKeyExt::label(*binding.key);
    return modifiers.isEmpty() ? key : modifiers.join(QLatin1Char(' ')) + QLatin1Char('+') + key;
}

void _updateOrAddHotKeyAction(const HotKeyAction& binding) {
    globalState()
        .container()
        .read(hotKeyActionsProvider.notifier())
        ->update([&](QList<HotKeyAction> actions) {
            // An action that already has an entry keeps its place in the list; a new one goes to
            // the end.
            const auto found = std::find_if(
                actions.begin(), actions.end(),
                [&](const HotKeyAction& each) { return each.action == binding.action; });
            if (found != actions.end())
                *found = binding;
            else
                actions.append(binding);
            return actions;
        });
}

KeyboardKeyBox::KeyboardKeyBox(qint64 hidUsage, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KeyboardKeyBox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonCard(CommonCardType::filled,
                                     boxLabel(KeyboardKeyExt::label(hidUsage)),
                                     CommonCardOptions{.padding = QMargins(12, 8, 12, 8)}));
}

HotKeyRecorder::HotKeyRecorder(HotKeyAction action, QWidget* parent)
    : QWidget(parent), _recorded(std::move(action)) {
    setObjectName(QStringLiteral("HotKeyRecorder"));
    setFocusPolicy(Qt::StrongFocus);
    const AppLocalizations texts;
    _keys = new QWidget;
    _keyRow = new QHBoxLayout(_keys);
    _keyRow->setContentsMargins(0, 8, 0, 8);
    _keyRow->setSpacing(8);
    _remove = new TextButton(texts.remove());
    connect(_remove, &QPushButton::clicked, this, [this] { _handleRemove(); });
    _confirm = new TextButton(texts.confirm());
    connect(_confirm, &QPushButton::clicked, this, [this] { _handleConfirm(); });
    _remove->setFocusPolicy(Qt::NoFocus);
    _confirm->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title reads _recorded.action because the action parameter has been moved from.
    layout->addWidget(new CommonDialog(globalState().container(),
                                       texts.byKey(textKey(_recorded.action)), _keys,
                                       {_remove, _confirm}));
    showKeys();
    // On the application rather than on this widget, so keys are caught whichever widget has the
    // focus.
    qApp->installEventFilter(this);
    setRecording(true);
}

HotKeyRecorder::~HotKeyRecorder() {
    if (qApp)
        qApp->removeEventFilter(this);
    setRecording(false);
}

void HotKeyRecorder::setRecording(bool on) {
    if (_recording == on)
        return;
    _recording = on;
    // At tear-down the state may already be gone; then nobody is listening.
    if (!globalState().hasContainer())
        return;
    globalState().container().read(hotKeyRecordingProvider.notifier())->update([on](bool) {
        return on;
    });
}

void HotKeyRecorder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

bool HotKeyRecorder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken here, so no shortcut of the window fires while recording.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Stopping the event here also means it is handled once, not again at each parent it
            // would otherwise travel to.
            _handleKeyEvent(*static_cast<QKeyEvent*>(event));
            return true;
        // A FocusOut counts only from this widget or its window, the deactivations from whichever
        // object reports them. A key left in _held would count as a held modifier at the next
        // press.
        case QEvent::WindowDeactivate:
        case QEvent::FocusOut:
        case QEvent::ApplicationDeactivate:
            // Releases made elsewhere never reach us.
            if (watched == window() || watched == this || event->type() != QEvent::FocusOut)
                _held.clear();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void HotKeyRecorder::_handleKeyEvent(const QKeyEvent& event) {
    const PhysicalKeyReader* reader = physicalKeyReader();
    const qint64 key = reader ? reader->usageOf(event) : PhysicalKeyReader::kUnknownKey;
    if (event.type() == QEvent::KeyRelease) {
        // Auto-repeat sends releases while the key is still down; those must not drop it. A real
        // release leaves _recorded alone, so the combination stays on show after the keys are let
        // go.
        if (!event.isAutoRepeat())
            _held.remove(key);
        return;
    }
    _held.insert(key);
    QSet<KeyboardModifier> modifiers;
    // A modifier counts if one of its keys is down and none of them is the key just pressed.
    // Control held, then A: key A with control. Control alone: key control with no modifiers,
    // which _handleConfirm refuses.
    for (KeyboardModifier modifier : enumValues<KeyboardModifier>()) {
        bool held = false;
        bool isEventKey = false;
        for (const PhysicalKey& physical : physicalKeys(modifier)) {
            held = held || _held.contains(physical.usbHidUsage);
            isEventKey = isEventKey || physical.usbHidUsage == key;
        }
        if (held && !isEventKey)
            modifiers.insert(modifier);
    }
    _recorded = HotKeyAction{.action = _recorded.action, .key = key, .modifiers = modifiers};
    showKeys();
}

void HotKeyRecorder::showKeys() {
    while (QLayoutItem* item = _keyRow->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so the old widget is hidden now or it would
            // stay visible beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _keyRow->addStretch(1);
    if (!_recorded.key) {
        auto* ask = new QLabel(AppLocalizations().pressKeyboard());
        ask->setObjectName(QStringLiteral("pressKeyboard"));
        _keyRow->addWidget(ask);
    } else {
        const QList<KeyboardModifier> modifiers = orderedModifiers(_recorded.modifiers);
        for (KeyboardModifier each : modifiers) {
            const QList<PhysicalKey> keys = physicalKeys(each);
            _keyRow->addWidget(new KeyboardKeyBox(keys.isEmpty() ? 0 : keys.first().usbHidUsage));
        }
        if (!modifiers.isEmpty())
            _keyRow->addWidget(boxLabel(QStringLiteral("+")));
        _keyRow->addWidget(new KeyboardKeyBox(*_recorded.key));
    }
    _keyRow->addStretch(1);
}

// Reads the layout, not the children, so boxes still waiting for deletion are left out. The
// stretches have no widget and are skipped; the plus sign is included.
QStringList HotKeyRecorder::shownTexts() const {
    QStringList texts;
    for (int i = 0; i < _keyRow->count(); ++i) {
        QWidget* widget = _keyRow->itemAt(i)->widget();
        if (!widget)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
        else if (auto* inner = widget->findChild<QLabel*>())
            texts.append(inner->text());
    }
    return texts;
}

void HotKeyRecorder::_handleConfirm() {
    // Copied before the pop, which may destroy the recorder; nothing after it touches a member.
    const HotKeyAction recorded = _recorded;
    Navigator::popRouteOf(this);
    if (!recorded.key || recorded.modifiers.isEmpty()) {
        detach(tell(AppLocalizations().inputCorrectHotkey()), QStringLiteral("hotkey refusal"));
        return;
    }
    const QList<HotKeyAction> stored = globalState().container().read(hotKeyActionsProvider);
    // The key is known to be set here, so entries without one never match. The modifiers compare
    // as sets, whatever their order.
    const bool taken = std::any_of(stored.begin(), stored.end(), [&](const HotKeyAction& each) {
        return each.key == recorded.key && each.modifiers == recorded.modifiers;
    });
    if (taken) {
        detach(tell(AppLocalizations().hotkeyConflict()), QStringLiteral("hotkey conflict"));
        return;
    }
    _updateOrAddHotKeyAction(recorded);
}

void HotKeyRecorder::_handleRemove() {
    const HotAction action = _recorded.action;
    Navigator::popRouteOf(this);
    // The entry stays in the list with neither key nor modifiers, which hotKeyText() turns into an
    // empty string.
    _updateOrAddHotKeyAction(HotKeyAction{.action = action});
}

}  // namespace ostrune

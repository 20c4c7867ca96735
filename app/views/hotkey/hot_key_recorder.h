#pragma once

#include <QSet>
#include <QWidget>

#include "models/hot_key_action.h"

class QHBoxLayout;
class QKeyEvent;
class QPushButton;

namespace ostrune {

// One key of a combination: its label in a filled card.
class KeyboardKeyBox final : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardKeyBox(qint64 hidUsage, QWidget* parent = nullptr);
};

// Records a key combination for one hotkey action: every key event of the application goes to
// it while it is open, and the global hotkeys are released meanwhile. Confirm stores the
// combination unless it is incomplete or already bound; Remove clears the action's key.
class HotKeyRecorder final : public QWidget {
    Q_OBJECT
public:
    explicit HotKeyRecorder(HotKeyAction action, QWidget* parent = nullptr);
    ~HotKeyRecorder() override;

    const HotKeyAction& recorded() const { return _recorded; }
    QPushButton* removeButton() const { return _remove; }
    QPushButton* confirmButton() const { return _confirm; }
    // The labels shown now: the text asking for a key, or the keys with "+" between.
    QStringList shownTexts() const;

    void _handleKeyEvent(const QKeyEvent& event);
    void _handleConfirm();
    void _handleRemove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showKeys();
    void setRecording(bool on);

    HotKeyAction _recorded;
    // Usages of the keys held down now.
    QSet<qint64> _held;
    QWidget* _keys;
    QHBoxLayout* _keyRow;
    QPushButton* _remove;
    QPushButton* _confirm;
    bool _recording = false;
};

// The combination's text: the modifiers' labels joined by one blank, "+", the key's label.
QString hotKeyText(const HotKeyAction& binding);

// Stores the binding in place of the action's entry, or at the end.
void _updateOrAddHotKeyAction(const HotKeyAction& binding);

}  // namespace ostrune

#pragma once

#include <QWidget>
#include <optional>

#include "theme/color/color_roles.h"

class QLabel;
class QPlainTextEdit;

namespace ostrune {

enum class TextFieldBorder { outlined, borderless };
enum class TextInputKind { plain, url };
// What a length limit does: cut every text to it, or only refuse typing past it (a longer text
// set by code stays whole and can still be shortened).
enum class LengthLimitMode { cut, refuseTyping };

// A text input with a label, a hint, a suffix, an error text under it and an optional length
// limit. It grows from its minimum to its maximum number of lines as the text wraps. Enter
// submits (once per press) unless the field takes new lines.
class TextField final : public QWidget {
    Q_OBJECT
public:
    explicit TextField(TextFieldBorder border = TextFieldBorder::outlined,
                       QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setLabel(const QString& label);
    QString label() const { return _label; }
    void setHint(const QString& hint);
    void setSuffix(const QString& suffix);
    // An empty text clears the error.
    void setErrorText(const QString& error);
    QString errorText() const;
    bool hasError() const { return !_error.isEmpty(); }
    // In characters as the user sees them; none means no limit.
    void setMaxLength(std::optional<int> maxLength, LengthLimitMode mode = LengthLimitMode::cut);
    // The "n/limit" counter under a limited field; shown unless switched off.
    void setCounterVisible(bool visible);
    void setLines(int minLines, int maxLines);
    // Whether Enter submits (the default) or, in a field of more than one line, starts a new line.
    void setSubmitOnEnter(bool submit);
    void setInputKind(TextInputKind kind);
    TextInputKind inputKind() const { return _kind; }
    // Shows a bullet for every character (a secret); text() still gives what was typed. Undo is
    // off meanwhile, so the typed characters never come back into view.
    void setObscured(bool obscured);
    bool isObscured() const { return _obscured; }

    QPlainTextEdit* editor() const { return _editor; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);
    void submitted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Box;
    friend class Box;

    void contentsChanged();
    // Notes what the user typed into an obscured field; the bullets replace it once the edit
    // is over.
    void secretEdited(int position, int removed, int added);
    void showSecret(const QString& text);
    void updateHeight();
    void updatePlaceholder();
    void updateCounter();
    void applyColours();
    bool labelFloats() const;

    TextFieldBorder _border;
    TextInputKind _kind = TextInputKind::plain;
    Box* _box;
    QPlainTextEdit* _editor;
    QLabel* _suffix;
    QLabel* _errorLabel;
    QLabel* _counter;
    QString _label;
    QString _hint;
    QString _error;
    QString _lastText;
    // The scheme the palettes were last set from: a field moved under another theme follows.
    ColorRoles _appliedRoles;
    std::optional<int> _maxLength;
    LengthLimitMode _limitMode = LengthLimitMode::cut;
    bool _counterVisible = true;
    // A text set by code is taking its place.
    bool _settingByCode = false;
    int _minLines = 1;
    int _maxLines = 1;
    bool _submitOnEnter = true;
    bool _adjusting = false;
    bool _obscured = false;
    // The typed text of an obscured field; the editor holds bullets.
    QString _secret;
    // Typed characters still in view: where and how many.
    int _unmaskedAt = -1;
    int _unmaskedCount = 0;
};

}  // namespace ostrune

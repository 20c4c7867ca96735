/*
 * Builds a Material-style text input out of a plain-text editor, a painted frame and three labels.
 * An edit reaches secretEdited first, which folds it into the hidden text of an obscured field,
 * and then contentsChanged, which masks it, strips line breaks, applies the length limit and
 * reports the result through textChanged. Changes these handlers make to the editor run with
 * _adjusting set, so neither takes them for typing; setText sets _settingByCode instead. The frame
 * reads the field's private state when it paints, so a change of label, error or content has to
 * ask it to update.
 */
#include "widgets/material/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "theme/theme_font.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"

namespace ostrune {

namespace {

// The floating label's line: the small body style.
constexpr int kFieldLabelPixels = 12;

// The number of characters as the user sees them (grapheme clusters).
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and gives -1 past the end, so an empty text counts 0. A letter
    // followed by a combining accent counts 1, though its size() is 2.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Cuts only at cluster boundaries, so a surrogate pair or an accented letter is never split. A
// text with fewer clusters than count comes back whole.
QString firstGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = static_cast<int>(next);
    }
    return text.left(end);
}

}  // namespace

// The field's frame: the outline, and the label on it or in it.
class TextField::Box final : public QWidget {
public:
    // Hover tracking repaints the box when the pointer enters or leaves, which the hover colour of
    // the outline depends on.
    explicit Box(TextField* field) : QWidget(field), _field(field) { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorRoles& roles = materialRoles(this);
        // changeEvent sees only palette and enabled changes, so a difference in the theme's roles
        // is caught here, before anything is drawn.
        if (roles != _field->_appliedRoles)
            _field->applyColours();
        const bool focused = _field->_editor->hasFocus();
        const bool enabled = isEnabled();
        QColor line = roleColor(roles.outline);
        QColor labelColour = roleColor(roles.onSurfaceVariant);
        // The first match wins: disabled, then error, then focus, then hover. Hover darkens the
        // outline alone and leaves the label as it is.
        if (!enabled) {
            line = withAlpha(roles.onSurface, StateOpacity::disabledContainer);
            labelColour = withAlpha(roles.onSurface, StateOpacity::disabledContent);
        } else if (_field->hasError()) {
            line = labelColour = roleColor(roles.error);
        } else if (focused) {
            line = labelColour = roleColor(roles.primary);
        } else if (underMouse() || _field->underMouse()) {
            line = roleColor(roles.onSurface);
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool floats = _field->labelFloats();
        const QFont small = materialFont(this, &TextTheme::bodySmall);
        const QFontMetricsF fm(small);
        const double labelWidth =
            _field->_label.isEmpty() ? 0 : fm.horizontalAdvance(_field->_label);
        if (_field->_border == TextFieldBorder::outlined) {
            const double width = focused || _field->hasError() ? 2.0 : 1.0;
            const double top = kFieldLabelPixels / 2.0;
            // Insetting by half the pen width keeps the whole stroke inside the widget. At width 2
            // the top line is centred on y = 7 and covers 6 to 8, behind the 12 pixel label line.
            const QRectF outline =
                QRectF(rect()).adjusted(width / 2, top + width / 2, -width / 2, -width / 2);
            if (floats && labelWidth > 0) {
                // A gap in the top edge for the label.
                QPainterPath all;
                all.addRect(QRectF(rect()));
                QPainterPath gap;
                // The gap leaves 4 pixels on each side of the label, which is drawn at x = 16: a
                // label 40 wide spans 16 to 56 and the gap 12 to 60.
                gap.addRect(QRectF(12, 0, labelWidth + 8, top * 2 + width));
                p.setClipPath(all.subtracted(gap));
            }
            p.setPen(QPen(line, width));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(outline, 4, 4);
            // The label is drawn inside the gap, so the clip must be gone before that.
            p.setClipping(false);
        }
        if (_field->_label.isEmpty())
            return;
        p.setPen(labelColour);
        if (floats) {
            p.setFont(small);
            const double x = _field->_border == TextFieldBorder::outlined ? 16 : 0;
            p.drawText(QRectF(x, 0, labelWidth + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                       _field->_label);
        } else {
            p.setFont(materialFont(this, &TextTheme::bodyLarge));
            // At rest the label lies where the first line of text would be: the 4 and the 8 match
            // the document margin of 4 on each side. The box paints it beneath the editor, its
            // child.
            const QRect editor = _field->_editor->geometry();
            p.drawText(
                QRectF(editor.left() + 4, editor.top(), editor.width(),
                       QFontMetricsF(materialFont(this, &TextTheme::bodyLarge)).lineSpacing() + 8),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _field->_label);
        }
    }

private:
    TextField* _field;
};

TextField::TextField(TextFieldBorder border, QWidget* parent)
    : QWidget(parent),
      _border(border),
      _box(new Box(this)),
      _editor(new QPlainTextEdit(_box)),
      _suffix(new QLabel(_box)),
      _errorLabel(new QLabel(this)),
      _counter(new QLabel(this)) {
    setStyle(MaterialStyle::shared());
    // Focus given to the field goes to the editor, so callers need not reach for the inner widget.
    setFocusProxy(_editor);
    _editor->setFrameShape(QFrame::NoFrame);
    followThemeFont(_editor, &TextTheme::bodyLarge);
    _editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _editor->setTabChangesFocus(true);
    // The editor must stay see-through, or it would cover the resting label that the box paints
    // behind it.
    _editor->viewport()->setAutoFillBackground(false);
    _editor->setAutoFillBackground(false);
    _editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    _editor->installEventFilter(this);
    // updateHeight reads this margin back, but the resting label's offsets in Box::paintEvent
    // repeat it as plain numbers, so the two must change together.
    _editor->document()->setDocumentMargin(4);

    for (QLabel* label : {_suffix, _errorLabel, _counter}) {
        // Plain text keeps markup in a suffix or an error from being interpreted: "<b>" shows as
        // typed.
        label->setTextFormat(Qt::PlainText);
        label->hide();
    }
    followThemeFont(_suffix, &TextTheme::bodyLarge);
    followThemeFont(_errorLabel, &TextTheme::bodySmall);
    _errorLabel->setWordWrap(true);
    followThemeFont(_counter, &TextTheme::bodySmall);
    _counter->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto* row = new QHBoxLayout(_box);
    // The left margin of 12 and the document margin of 4 start the text at x = 16, in line with
    // the floating label.
    if (border == TextFieldBorder::outlined)
        row->setContentsMargins(12, kFieldLabelPixels / 2 + 8, 16, 8);
    else
        row->setContentsMargins(0, kFieldLabelPixels + 2, 0, 2);
    row->setSpacing(4);
    row->addWidget(_editor, 1);
    row->addWidget(_suffix, 0, Qt::AlignVCenter);

    auto* support = new QHBoxLayout;
    support->setContentsMargins(border == TextFieldBorder::outlined ? 16 : 0, 4,
                                border == TextFieldBorder::outlined ? 16 : 0, 0);
    support->addWidget(_errorLabel, 1);
    support->addWidget(_counter, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_box);
    column->addLayout(support);

    // Qt emits contentsChange before contentsChanged, and the obscured field relies on it: _secret
    // must already hold the edit when contentsChanged reads text().
    connect(_editor->document(), &QTextDocument::contentsChange, this, &TextField::secretEdited);
    connect(_editor->document(), &QTextDocument::contentsChanged, this,
            &TextField::contentsChanged);
    // Rewrapping after a change of width alters the line count without any edit, so the height
    // follows the layout and not the text.
    connect(_editor->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &TextField::updateHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyColours();
    updateHeight();
}

QString TextField::text() const {
    return _obscured ? _secret : _editor->toPlainText();
}

void TextField::setText(const QString& text) {
    // Text from code is cut to the limit, whatever was there before, unless the limit only
    // refuses typing.
    _lastText.clear();
    _settingByCode = true;
    // The secret is set before the editor, because setPlainText runs contentsChanged at once and
    // that reads text() from _secret.
    if (_obscured)
        _secret = text;
    // There is one bullet for each UTF-16 unit, not for each visible character, so positions in
    // the editor are also indexes into _secret.
    _editor->setPlainText(_obscured ? QString(text.size(), QChar(0x2022)) : text);
    _settingByCode = false;
    _editor->moveCursor(QTextCursor::End);
}

void TextField::setObscured(bool obscured) {
    if (_obscured == obscured)
        return;
    // Read before the flag flips, since text() picks its source by _obscured.
    const QString typed = text();
    _obscured = obscured;
    _editor->setUndoRedoEnabled(!obscured);
    // Once the text is shown in clear, the editor holds it and no second copy is kept.
    _secret = obscured ? typed : QString();
    showSecret(typed);
}

void TextField::showSecret(const QString& text) {
    // The earlier value is put back at the end, so a call made while _adjusting was already set
    // does not clear it too soon.
    const bool adjusting = std::exchange(_adjusting, true);
    const int position = _editor->textCursor().position();
    _editor->setPlainText(_obscured ? QString(text.size(), QChar(0x2022)) : text);
    QTextCursor cursor = _editor->textCursor();
    cursor.setPosition(std::min(position, int(text.size())));
    _editor->setTextCursor(cursor);
    _adjusting = adjusting;
}

void TextField::secretEdited(int position, int removed, int added) {
    if (!_obscured || _adjusting || _settingByCode)
        return;
    const QString shown = _editor->toPlainText();
    // The whole-document change counts the closing block separator too: mid() clips it.
    const QString inserted = shown.mid(position, added);
    // Replays the edit on the secret. With "abcd", replacing the third character by "x" gives
    // position 2, removed 1, added 1, hence "ab" + "x" + "d".
    _secret = _secret.left(position) + inserted + _secret.mid(position + removed);
    _unmaskedAt = position;
    // A pure deletion leaves the count at 0, so contentsChanged has nothing to mask.
    _unmaskedCount = int(inserted.size());
}

void TextField::setLabel(const QString& label) {
    _label = label;
    updatePlaceholder();
    _box->update();
}

void TextField::setHint(const QString& hint) {
    _hint = hint;
    updatePlaceholder();
}

void TextField::setSuffix(const QString& suffix) {
    _suffix->setText(suffix);
    _suffix->setVisible(!suffix.isEmpty());
}

void TextField::setErrorText(const QString& error) {
    _error = error;
    _errorLabel->setText(error);
    _errorLabel->setVisible(!error.isEmpty());
    _box->update();
    // The error line takes part in the layout only while visible, so the field's height hint
    // changes with it.
    updateGeometry();
}

QString TextField::errorText() const {
    return _error;
}

void TextField::setMaxLength(std::optional<int> maxLength, LengthLimitMode mode) {
    // A negative limit means none, while 0 is a real limit that lets no character in.
    _maxLength = maxLength && *maxLength >= 0 ? maxLength : std::nullopt;
    _limitMode = mode;
    _counter->setVisible(_maxLength.has_value() && _counterVisible);
    // A text already there counts as set by code.
    _settingByCode = mode == LengthLimitMode::refuseTyping;
    // Runs the edit path without an edit, so in cut mode a text of 6 characters under a new limit
    // of 3 is shortened and reported at once, and the counter is refreshed.
    contentsChanged();
    _settingByCode = false;
}

void TextField::setCounterVisible(bool visible) {
    _counterVisible = visible;
    _counter->setVisible(_maxLength.has_value() && _counterVisible);
}

void TextField::setLines(int minLines, int maxLines) {
    _minLines = std::max(1, minLines);
    // The maximum is never below the minimum: setLines(3, 1) gives 3 and 3.
    _maxLines = std::max(_minLines, maxLines);
    _editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    updateHeight();
}

void TextField::setSubmitOnEnter(bool submit) {
    _submitOnEnter = submit;
}

void TextField::setInputKind(TextInputKind kind) {
    _kind = kind;
    _editor->setInputMethodHints(kind == TextInputKind::url ? Qt::ImhUrlCharactersOnly
                                                            : Qt::ImhNone);
}

QSize TextField::sizeHint() const {
    return {240, QWidget::sizeHint().height()};
}

QSize TextField::minimumSizeHint() const {
    return {80, QWidget::minimumSizeHint().height()};
}

bool TextField::labelFloats() const {
    return _editor->hasFocus() || !_editor->document()->isEmpty() ||
           _border == TextFieldBorder::borderless;
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool newLine = !_submitOnEnter && _maxLines > 1;
            // Enter is swallowed even when it only repeats, so holding the key submits once and
            // puts no line break in.
            if (enter && !newLine) {
                if (!key->isAutoRepeat())
                    emit submitted(text());
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Focus decides whether the label floats and whether the hint shows, so both are
            // refreshed.
            updatePlaceholder();
            _box->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent* event) {
    // applyColours sets palettes on the inner widgets and not on the field, so it does not bring
    // this event back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        applyColours();
    QWidget::changeEvent(event);
}

void TextField::contentsChanged() {
    if (_adjusting)
        return;
    if (_obscured && _unmaskedCount > 0) {
        // Swaps the typed characters for as many bullets. With _adjusting set, secretEdited does
        // not take the bullets for typing, and the equal length keeps later positions valid.
        const bool adjusting = std::exchange(_adjusting, true);
        QTextCursor cursor(_editor->document());
        cursor.setPosition(_unmaskedAt);
        cursor.setPosition(_unmaskedAt + _unmaskedCount, QTextCursor::KeepAnchor);
        cursor.insertText(QString(_unmaskedCount, QChar(0x2022)));
        _adjusting = adjusting;
        _unmaskedCount = 0;
    }
    QString now = text();
    // One line cannot hold line breaks, also when pasted.
    if (_maxLines == 1 && now.contains(QLatin1Char('\n')))
        now.remove(QLatin1Char('\n'));
    const bool keepWhole = _settingByCode && _limitMode == LengthLimitMode::refuseTyping;
    if (_maxLength && !keepWhole && graphemeCount(now) > *_maxLength) {
        // With a limit of 5, pasting "xyz" after "abc" leaves "abcxy", and typing "f" after
        // "abcde" leaves "abcde". In refuseTyping mode a text of 8 set by code rejects a ninth
        // character but accepts a deletion down to 7 or a swap of equal length.
        const int before = graphemeCount(_lastText);
        // Typing at the limit keeps the old text; a longer paste is cut to the limit. A text
        // already over it (set by code) may only get shorter.
        if (before > *_maxLength && _limitMode == LengthLimitMode::refuseTyping) {
            if (graphemeCount(now) > before)
                now = _lastText;
        } else if (before == *_maxLength) {
            now = _lastText;
        } else {
            now = firstGraphemes(now, *_maxLength);
        }
    }
    // The editor is rewritten only if a rule above changed the text, because setPlainText drops
    // the undo history and moves the cursor to the start.
    if (now != text() && _obscured) {
        _secret = now;
        showSecret(now);
    } else if (now != text()) {
        _adjusting = true;
        // Refusing "f" after "abcde" finds the cursor at 6, which is clamped to 5.
        const int position = std::min(_editor->textCursor().position(), int(now.size()));
        _editor->setPlainText(now);
        QTextCursor cursor = _editor->textCursor();
        cursor.setPosition(std::min(position, int(now.size())));
        _editor->setTextCursor(cursor);
        _adjusting = false;
    }
    updateCounter();
    updatePlaceholder();
    _box->update();
    // A refused keystroke ends up equal to _lastText and emits nothing. _lastText is stored before
    // the signal, so a slot that changes the text again starts from settled state.
    if (now != _lastText) {
        _lastText = now;
        emit textChanged(now);
    }
}

void TextField::updateHeight() {
    const QFontMetrics fm(_editor->font());
    // The layout of a plain-text editor gives its height in lines, not pixels, so it can be
    // clamped directly. Six lines with a maximum of 4 give a height of 4 lines and a scroll bar.
    const int visualLines =
        static_cast<int>(_editor->document()->documentLayout()->documentSize().height());
    const int lines = std::clamp(visualLines, _minLines, _maxLines);
    const int margin = static_cast<int>(_editor->document()->documentMargin());
    _editor->setFixedHeight(lines * fm.lineSpacing() + 2 * margin + 2);
    _editor->setVerticalScrollBarPolicy(visualLines > _maxLines ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

void TextField::updatePlaceholder() {
    // A label at rest takes the place of the hint, so a labelled field shows the hint only with
    // focus.
    const bool showHint = _label.isEmpty() || _editor->hasFocus();
    _editor->setPlaceholderText(showHint ? _hint : QString());
}

void TextField::updateCounter() {
    // Counts in the unit the limit uses. A longer text set by code in refuseTyping mode can read
    // "8/5".
    if (_maxLength)
        _counter->setText(QStringLiteral("%1/%2").arg(graphemeCount(text())).arg(*_maxLength));
}

void TextField::applyColours() {
    const ColorRoles& roles = materialRoles(this);
    // Remembered so that the box's comparison at the next paint finds the roles equal and does not
    // set the palettes again.
    _appliedRoles = roles;
    const bool enabled = isEnabled();
    const QColor text = enabled ? roleColor(roles.onSurface)
                                : withAlpha(roles.onSurface, StateOpacity::disabledContent);
    const QColor support = enabled ? roleColor(roles.onSurfaceVariant)
                                   : withAlpha(roles.onSurface, StateOpacity::disabledContent);
    QPalette editorPalette = _editor->palette();
    editorPalette.setColor(QPalette::Text, text);
    editorPalette.setColor(QPalette::PlaceholderText, support);
    editorPalette.setColor(QPalette::Highlight, withAlpha(roles.primary, 0.4));
    editorPalette.setColor(QPalette::HighlightedText, text);
    _editor->setPalette(editorPalette);
    for (QLabel* label : {_suffix, _counter}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, support);
        label->setPalette(pal);
    }
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, roleColor(roles.error));
    _errorLabel->setPalette(errorPalette);
}

}  // namespace ostrune

/*
 * Shows styled pieces of text in a read-only, transparent text edit whose height follows its
 * content up to a limit. rebuild() writes the pieces into the document with formats from the
 * current theme, then fixes the height through sizeHint(). It runs once in the constructor and
 * again when the widget is polished, gets another parent or the theme changes, because fonts and
 * colours depend on where the widget sits.
 */
#include "widgets/dialog/styled_text_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "theme/app_theme.h"

namespace ostrune {

namespace {

// Starts from the bodyMedium style and colour, and each other role changes just what differs.
// labelLarge, for example, takes another font but keeps the onSurfaceVariant colour.
QTextCharFormat formatOf(TextRole role, const AppTheme& theme) {
    const TextTheme& texts = theme.textTheme;
    const ColorScheme& scheme = theme.colorScheme;
    TextStyle style = texts.bodyMedium;
    QColor colour = scheme.color(&ColorRoles::onSurfaceVariant);
    bool underline = false;
    switch (role) {
        case TextRole::bodyMedium:
            break;
        case TextRole::labelLarge:
            style = texts.labelLarge;
            break;
        case TextRole::headlineSmall:
            style = texts.headlineSmall;
            colour = scheme.color(&ColorRoles::onSurface);
            break;
        case TextRole::primaryUnderlined:
            style = texts.labelLarge;
            colour = scheme.color(&ColorRoles::primary);
            underline = true;
            break;
    }
    QTextCharFormat format;
    format.setFont(style.toFont());
    format.setForeground(colour);
    format.setFontUnderline(underline);
    return format;
}

}  // namespace

StyledTextView::StyledTextView(const StyledText& text, int width, int maxHeight, QWidget* parent)
    : QTextEdit(parent), _text(text), _width(width), _maxHeight(maxHeight) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The dialog's buttons take the first Tab.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    // Lines wrap at the widget's width, so only vertical scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // See-through on the dialog's surface. A scroll area's viewport claims to paint every pixel
    // itself; left so, it would show whatever was under it before.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setPalette(palette);
    // Without a margin the document's height is that of the text alone, which sizeHint() relies
    // on.
    document()->setDocumentMargin(0);
    setFixedWidth(width);
    rebuild();
}

void StyledTextView::rebuild() {
    const AppTheme& theme = AppTheme::of(this);
    // Clearing first makes repeated calls replace the text rather than append to it.
    document()->clear();
    QTextCursor cursor(document());
    for (const StyledPiece& piece : _text)
        cursor.insertText(piece.text, formatOf(piece.role, theme));
    // The wrap width must be set before measuring, since the number of lines, and so the height,
    // depends on it.
    document()->setTextWidth(_width);
    setFixedHeight(sizeHint().height());
}

QSize StyledTextView::sizeHint() const {
    // Rounded up so that a fraction of a pixel does not bring up the scroll bar. With a limit of
    // 200, a text 57.2 high gives 58, and one 340.5 high gives 200 and scrolls.
    const int height = static_cast<int>(std::ceil(document()->size().height()));
    return {_width, std::min(height, _maxHeight)};
}

bool StyledTextView::event(QEvent* event) {
    // The theme above is reachable only once the widget sits in its window.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
        (event->type() == QEvent::Show && !_listening)) {
        // Registers until it succeeds once, so later events do not add a second listener. While it
        // has not succeeded, Show serves as another chance; afterwards Show alone no longer
        // rebuilds.
        if (!_listening)
            _listening = AppTheme::dependOn(this, [this] { rebuild(); });
        rebuild();
    }
    return QTextEdit::event(event);
}

}  // namespace ostrune

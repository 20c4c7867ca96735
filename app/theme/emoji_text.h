#pragma once

// Text whose emoji are drawn in the emoji font, the rest in the text's own style.

#include <QList>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <optional>

#include "theme/text_theme.h"

namespace ostrune {

struct TextElement;

enum class TextOverflow { clip, ellipsis };

struct EmojiSpan {
    int start = 0;
    int length = 0;
    bool emoji = false;
    bool operator==(const EmojiSpan&) const = default;
};

class EmojiText final : public QWidget {
    Q_OBJECT
public:
    // style none: the theme's body medium style.
    explicit EmojiText(QString text, std::optional<TextStyle> style = std::nullopt,
                       std::optional<int> maxLines = std::nullopt,
                       TextOverflow overflow = TextOverflow::clip, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    // Runs of plain text and single emoji, left to right: each emoji its own span, no empty
    // span anywhere.
    static QList<EmojiSpan> buildTextSpans(const QString& text);
    // One grapheme that shows as an emoji: a pictographic code point, a flag (two regional
    // indicators) or a keycap sequence.
    static bool isEmojiGrapheme(QStringView grapheme);
    // The text as this widget lays it out: its emoji in the emoji font, the rest in style.
    static TextElement buildElement(const QString& text, const TextStyle& style,
                                    std::optional<int> maxLines,
                                    Qt::LayoutDirection direction = Qt::LeftToRight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextElement element() const;
    TextStyle effectiveStyle() const;

    QString _text;
    std::optional<TextStyle> _style;
    std::optional<int> _maxLines;
    TextOverflow _overflow;
};

}  // namespace ostrune

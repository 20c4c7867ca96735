#pragma once

// One line of plain text in a style of the theme, cut with an ellipsis.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "theme/text_theme.h"

namespace ostrune {

class OstruneLine final : public QWidget {
    Q_OBJECT
public:
    // The style is read from the theme above the line whenever it paints.
    using StyleOf = std::function<TextStyle(const QWidget*)>;

    OstruneLine(StyleOf style, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const QColor& color);
    const QString& text() const { return _text; }
    QColor color() const { return _color; }
    TextStyle style() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    StyleOf _styleOf;
    Qt::Alignment _alignment;
    QString _text;
    QColor _color;
    mutable std::optional<TextStyle> _style;
    mutable std::optional<QSize> _hint;
};

}  // namespace ostrune

#pragma once

// Icons by name, drawn from the Material Icons font.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace ostrune {

class MaterialIcon final : public QWidget {
    Q_OBJECT
public:
    // name: the icon's name, e.g. "more_vert"; "_outlined", "_rounded" and "_sharp" variants
    // draw the filled glyph, the only style the installed font has.
    explicit MaterialIcon(QString name, double size = 24, QWidget* parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString& name);
    double iconSize() const { return _size; }
    void setIconSize(double size);
    // None: the on-surface colour of the theme around the icon.
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;

    // The code point of name, or none when the table does not know it.
    static std::optional<char32_t> codePoint(const QString& name);
    // Every name of the table.
    static QList<QString> names();
    // Draws the glyph centred in rect; an unknown name draws nothing.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, double size,
                      const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
    double _size;
    std::optional<QColor> _color;
};

}  // namespace ostrune

#pragma once

#include <QWidget>
#include <optional>

namespace ostrune {

// A horizontal rule of the given thickness centred in a box of the given height, with indents.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(int height = 16, QWidget* parent = nullptr);

    void setIndent(int indent, int endIndent);
    void setThickness(double thickness);
    // none for the scheme's outline variant.
    void setColor(std::optional<QColor> colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _height;
    int _indent = 0;
    int _endIndent = 0;
    double _thickness = 1;
    std::optional<QColor> _colour;
};

}  // namespace ostrune

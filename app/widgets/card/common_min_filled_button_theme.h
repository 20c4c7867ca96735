#pragma once

#include <QWidget>

namespace ostrune {

class MaterialButton;

// A filled button made compact: 8 of padding at the sides and none above and below.
class CommonMinFilledButtonTheme final : public QWidget {
    Q_OBJECT
public:
    explicit CommonMinFilledButtonTheme(MaterialButton* button, QWidget* parent = nullptr);

    MaterialButton* button() const { return _button; }

private:
    MaterialButton* _button;
};

}  // namespace ostrune

#pragma once

#include <QRadioButton>

namespace ostrune {

// A radio that stands alone (a RadioGroup keeps the choice exclusive). When toggleable, pressing
// it while it is selected clears it.
class RadioButton final : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& text = {}, QWidget* parent = nullptr);

    void setToggleable(bool toggleable) { _toggleable = toggleable; }
    bool isToggleable() const { return _toggleable; }
    // Compact: a 32-pixel target instead of 40.
    void setCompact(bool compact);

protected:
    void nextCheckState() override;

private:
    bool _toggleable = false;
};

}  // namespace ostrune

#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace ostrune {

class CheckBox;

// The round check box of the selectable rows. None shows the mixed state. A press reports the
// next value and leaves showing it to the owner's rebuild. The mark is drawn in the middle of
// whatever place the owner gives, also one smaller than the style's indicator.
class CommonCheckBox final : public QWidget {
    Q_OBJECT
public:
    CommonCheckBox(std::optional<bool> value, std::function<void(std::optional<bool>)> onChanged,
                   QWidget* parent = nullptr);

    std::optional<bool> value() const { return _value; }
    void setValue(std::optional<bool> value);
    CheckBox* box() const { return _box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CheckBox* _box;
    std::optional<bool> _value;
    std::function<void(std::optional<bool>)> _onChanged;
};

}  // namespace ostrune

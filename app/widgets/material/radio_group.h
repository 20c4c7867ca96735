#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

#include "widgets/material/radio_button.h"

namespace ostrune {

// The radios of one choice over values of T. Pressing a radio reports its value; pressing the
// selected radio of a toggleable group reports the absent value. The group shows the reported
// value at once; the owner may set another with setValue.
template <typename T>
class RadioGroup {
public:
    using Handler = std::function<void(std::optional<T>)>;

    explicit RadioGroup(Handler onChanged = {}) : _onChanged(std::move(onChanged)) {}
    RadioGroup(const RadioGroup&) = delete;
    RadioGroup& operator=(const RadioGroup&) = delete;
    ~RadioGroup() {
        for (const Entry& entry : _entries)
            if (entry.radio)
                QObject::disconnect(entry.connection);
    }

    void setOnChanged(Handler onChanged) { _onChanged = std::move(onChanged); }

    void add(RadioButton* radio, T value) {
        radio->setChecked(_value && *_value == value);
        auto connection = QObject::connect(radio, &QAbstractButton::clicked, radio,
                                           [this, radio] { pressed(radio); });
        _entries.append({radio, std::move(value), connection});
    }

    std::optional<T> value() const { return _value; }
    // Shows value as selected; a value no radio stands for selects none.
    void setValue(std::optional<T> value) {
        _value = std::move(value);
        for (const Entry& entry : _entries)
            if (entry.radio)
                entry.radio->setChecked(_value && *_value == entry.value);
    }

private:
    struct Entry {
        QPointer<RadioButton> radio;
        T value;
        QMetaObject::Connection connection;
    };

    void pressed(RadioButton* radio) {
        for (const Entry& entry : _entries) {
            if (entry.radio != radio)
                continue;
            const bool wasSelected = _value && *_value == entry.value;
            // A selected radio that cannot be cleared reports nothing.
            if (wasSelected && !radio->isToggleable()) {
                setValue(_value);
                return;
            }
            std::optional<T> next;
            if (!wasSelected)
                next = entry.value;
            setValue(next);
            if (_onChanged)
                _onChanged(next);
            return;
        }
    }

    QList<Entry> _entries;
    std::optional<T> _value;
    Handler _onChanged;
};

}  // namespace ostrune

#pragma once

#include <QColor>
#include <QObject>

namespace ostrune {

// A colour that its owner hands to a picker and reads back: it tells when it changes.
class ColorNotifier final : public QObject {
    Q_OBJECT
public:
    explicit ColorNotifier(QColor value, QObject* parent = nullptr)
        : QObject(parent), _value(value.toRgb()) {}

    const QColor& value() const { return _value; }
    // Kept as RGB; an equal colour changes nothing.
    void setValue(const QColor& value);

signals:
    void changed();

private:
    QColor _value;
};

}  // namespace ostrune

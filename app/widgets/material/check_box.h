#pragma once

#include <QCheckBox>

namespace ostrune {

// A check box, square or circular.
class CheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);

    void setCircular(bool circular);
    bool isCircular() const;
    void setCompact(bool compact);
};

}  // namespace ostrune

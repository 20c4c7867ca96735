#pragma once

#include <QLabel>

#include "theme/text_theme.h"

namespace ostrune {

// Plain text in a style of the type scale, in the colour of the card around it.
class CardLabel final : public QLabel {
    Q_OBJECT
public:
    CardLabel(const QString& text, TextStyle TextTheme::*style, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    TextStyle TextTheme::*_style;
    bool _listening = false;
};

}  // namespace ostrune

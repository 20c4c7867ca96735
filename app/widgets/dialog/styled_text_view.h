#pragma once

#include <QTextEdit>

#include "actions/ui_services.h"

namespace ostrune {

// A styled text, selectable, each piece laid out in the format of its role. Pieces are inserted
// as plain text: markup in a message from outside shows as the characters it is made of.
// Scrolls once its text is taller than the most height it is given.
class StyledTextView final : public QTextEdit {
    Q_OBJECT
public:
    StyledTextView(const StyledText& text, int width, int maxHeight, QWidget* parent = nullptr);

    const StyledText& styledText() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();

    StyledText _text;
    int _width;
    int _maxHeight;
    bool _listening = false;
};

}  // namespace ostrune

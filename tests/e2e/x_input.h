#pragma once

#include <QPoint>
#include <QString>

namespace ostrune::test {

// Input as a person gives it, through the X server's test extension: the pointer moves and the
// buttons and keys go down and up at root-window coordinates, so everything from the server to
// the widget is on the path.
class XInput {
public:
    // The display's name (":<n>"); empty for $DISPLAY.
    explicit XInput(const QString& display = {});
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Connected and the server has the test extension.
    bool valid() const { return _valid; }

    void moveTo(QPoint global);
    // Moves there, then presses and releases the button (1 left, 3 right).
    void click(QPoint global, unsigned int button = 1);
    // Types the text key by key; characters without a key on the server's map are skipped and
    // reported false.
    bool type(const QString& text);
    // Presses and releases the key of the X keysym name ("Return", "Escape", "BackSpace").
    bool key(const char* keysymName);
    // Where the window's top-left corner lies on the root window.
    QPoint origin(unsigned long window) const;

private:
    bool tap(unsigned long keysym);
    void flush();

    void* _display = nullptr;
    bool _valid = false;
};

}  // namespace ostrune::test

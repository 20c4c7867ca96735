#pragma once

#include <QWidget>

namespace ostrune {

// One row per hotkey action with its combination; a tap opens the recorder.
class HotKeyView final : public QWidget {
    Q_OBJECT
public:
    explicit HotKeyView(QWidget* parent = nullptr);
};

}  // namespace ostrune

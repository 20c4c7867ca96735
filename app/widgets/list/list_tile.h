#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace ostrune {

// Where the leading and trailing elements sit against the title.
enum class TileTitleAlignment { top, center, bottom };

struct ListTileProps {
    QWidget* leading = nullptr;
    // Required.
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* trailing = nullptr;
    QMargins contentPadding{16, 0, 16, 0};
    TileTitleAlignment titleAlignment = TileTitleAlignment::center;
    // None: 16.
    std::optional<int> horizontalTitleGap;
    int minVerticalPadding = 8;
    // None: 56, or 72 with a subtitle.
    std::optional<int> minHeight;
    // None: the tile does not react to the pointer or the keyboard.
    std::function<void()> onTap;
};

// A row of leading element, title with subtitle below, and trailing element. Plain-text labels
// as title and subtitle take the tile's text styles (body-large on-surface, body-medium
// on-surface-variant). A tile with a tap action shows hover and press layers.
class ListTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultTitleGap = 16;

    explicit ListTile(ListTileProps props, QWidget* parent = nullptr);

    bool isTappable() const { return static_cast<bool>(_onTap); }
    QWidget* leading() const { return _leading; }
    QWidget* title() const { return _title; }
    QWidget* subtitle() const { return _subtitle; }
    QWidget* trailing() const { return _trailing; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Styles the labels for the theme above; unless forced, only when that theme is another.
    void restyle(bool force = false);

    QWidget* _leading;
    QWidget* _title;
    QWidget* _subtitle;
    QWidget* _trailing;
    std::function<void()> _onTap;
    bool _pressed = false;
    bool _listening = false;
    bool _restyling = false;
    const void* _styledWith = nullptr;
};

}  // namespace ostrune

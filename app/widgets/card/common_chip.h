#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "enum/enum.h"
#include "theme/text_theme.h"

namespace ostrune {

// A chip: an action chip pressed as a whole, or a deletable chip whose close button runs the
// callback.
class CommonChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kIconSize = 18;

    CommonChip(const QString& label, std::function<void()> onPressed,
               ChipType type = ChipType::action, std::optional<QString> avatarIcon = std::nullopt,
               std::optional<TextStyle> labelStyle = std::nullopt, QWidget* parent = nullptr);

    ChipType type() const { return _type; }
    QString label() const { return text(); }
    // The close button's area; empty for an action chip.
    QRect deleteRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    QColor labelColor() const;

    ChipType _type;
    std::function<void()> _onPressed;
    std::optional<QString> _avatar;
    std::optional<TextStyle> _labelStyle;
    bool _overDelete = false;
};

}  // namespace ostrune

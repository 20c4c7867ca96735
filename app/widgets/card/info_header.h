#pragma once

#include <QList>
#include <QMarginsF>
#include <QWidget>
#include <optional>

#include "widgets/card/info.h"

namespace ostrune {

class MaterialIcon;
class TooltipText;

// A card's header: the icon and the one-line label on the left, the actions on the right.
class InfoHeader final : public QWidget {
    Q_OBJECT
public:
    // padding: none for baseInfoEdgeInsets. The header takes the actions.
    explicit InfoHeader(Info info, QList<QWidget*> actions = {},
                        std::optional<QMarginsF> padding = std::nullopt, QWidget* parent = nullptr);

    const Info& info() const { return _info; }
    // The padding in force: with actions, 8 (scaled) less at top and bottom.
    QMarginsF effectivePadding() const;
    // The height of the actions' box: the title-small line plus 16 (scaled); 0 without actions.
    double actionsHeight() const;
    TooltipText* label() const { return _label; }
    MaterialIcon* icon() const { return _icon; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Colours and text style from the theme around the header.
    void restyle();

    Info _info;
    QList<QWidget*> _actions;
    std::optional<QMarginsF> _padding;
    MaterialIcon* _icon = nullptr;
    TooltipText* _label = nullptr;
    bool _listening = false;
};

}  // namespace ostrune

#pragma once

#include <QString>
#include <optional>

#include "theme/text_theme.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

class FadeThroughBox;

// The local address: a small loader while it is re-read, "No network" when there is none.
class IntranetIP final : public DashboardCard {
    Q_OBJECT
public:
    explicit IntranetIP(QWidget* parent = nullptr);
    FadeThroughBox* valueBox() const { return _box; }

protected:
    void restyle() override;

private:
    void present(const std::optional<QString>& ip);

    FadeThroughBox* _box;
    std::optional<QString> _ip;
};

// The bottom line shared by the read-only cards: a box of the body-medium line height + 2.
QWidget* cardValueLine(QWidget* content, QWidget* parent = nullptr);
// A card body with its value at the bottom, inset as the card's title.
QWidget* cardValueColumn(QWidget* value);
// The light body-medium style enlarged by 1 that the cards' values use.
TextStyle cardValueStyle(const QWidget* themeFrom);
// A one-line text in the light body-medium style enlarged by 1, cut with a tooltip.
QWidget* cardValueText(const QString& text, const QWidget* themeFrom,
                       std::optional<QColor> colour = std::nullopt);
// The small loader of the cards: a square of the line's height.
QWidget* cardLoader();

}  // namespace ostrune

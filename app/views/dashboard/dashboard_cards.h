#pragma once

// The cards of the dashboard grid: one factory from the catalogue to the card, and the frame
// they share (a box of whole rows that restyles itself with the theme).

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "enum/enum.h"
#include "widgets/card/info.h"

namespace ostrune {

class CommonCard;

// The text of key in the language around context.
QString viewText(const QObject* context, const QString& key);

// Whether the card may be shown and offered here.
bool isDashboardWidgetSupported(DashboardWidget widget);

// A new card of the catalogue value.
QWidget* buildDashboardCard(DashboardWidget widget, QWidget* parent = nullptr);

// A card's box: getWidgetHeight(rows) high, holding a plain CommonCard; restyle() runs once the
// box is in the window and again on every change of the theme.
class DashboardCard : public QWidget {
    Q_OBJECT
public:
    CommonCard* card() const { return _card; }

protected:
    DashboardCard(int rows, QWidget* parent);
    // The card around body, with the header when info is given.
    void setBody(QWidget* body, std::optional<Info> info = std::nullopt,
                 std::function<void()> onPressed = {});
    virtual void restyle() {}
    void showEvent(QShowEvent* event) override;

private:
    CommonCard* _card = nullptr;
    bool _listening = false;
};

}  // namespace ostrune

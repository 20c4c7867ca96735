#pragma once

#include <QWidget>
#include <functional>

#include "widgets/card/info.h"

namespace ostrune {

class CommonCard;

// A choice card of an option panel: the info's icon and label in a plain card.
class SettingInfoCard final : public QWidget {
    Q_OBJECT
public:
    SettingInfoCard(Info info, bool isSelected, std::function<void()> onPressed,
                    QWidget* parent = nullptr);

    CommonCard* card() const { return _card; }

private:
    CommonCard* _card;
};

}  // namespace ostrune

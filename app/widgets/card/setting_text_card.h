#pragma once

#include <QWidget>
#include <functional>

namespace ostrune {

class CommonCard;

// A choice card of an option panel showing a text.
class SettingTextCard final : public QWidget {
    Q_OBJECT
public:
    SettingTextCard(const QString& text, bool isSelected, std::function<void()> onPressed,
                    QWidget* parent = nullptr);

    CommonCard* card() const { return _card; }

private:
    CommonCard* _card;
};

}  // namespace ostrune

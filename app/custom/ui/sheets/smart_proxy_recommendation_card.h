#pragma once

// The smart diagnosis' advice in a card: the decision's headline in its colour, the reason, the
// shown score, and a button to switch to the suggested node when it is not the one in use.

#include <QWidget>
#include <functional>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "rx/async_value.h"

class QVBoxLayout;

namespace ostrune {

class CommonCard;
class MaterialButton;

class SmartProxyRecommendationCard final : public QWidget {
    Q_OBJECT
public:
    using Value = rx::AsyncValue<std::optional<SmartProxyRecommendation>>;

    SmartProxyRecommendationCard(std::function<void(SmartProxyCandidate)> onSwitch,
                                 QWidget* parent = nullptr);

    // While a refresh was asked for, loading keeps the content shown before.
    void setValue(const Value& value);
    void expectRefresh() { _refreshing = true; }
    // The candidate a switch would choose; none when no switch is offered.
    std::optional<SmartProxyCandidate> switchTarget() const { return _switchTarget; }
    MaterialButton* switchButton() const { return _switchButton; }

private:
    void rebuild(const Value& value);

    std::function<void(SmartProxyCandidate)> _onSwitch;
    bool _refreshing = false;
    bool _shown = false;
    std::optional<SmartProxyCandidate> _switchTarget;
    QWidget* _content = nullptr;
    QVBoxLayout* _column;
    MaterialButton* _switchButton = nullptr;
};

}  // namespace ostrune

#pragma once

// The one-click card of a beginner mode: whether it is in force, the node it uses with its
// latency and the smart verdict, and the enable, choose, test and diagnose actions.

#include <QWidget>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "custom/beginner/home_rules.h"
#include "models/beginner_proxy_target.h"

namespace ostrune {

namespace rx {
class Container;
}

class CommonCircleLoading;
class IconButton;
class OstruneGlyph;
class OstruneLine;
class OstrunePanel;
class OstrunePrimaryAction;

// What a mode card reads: the state of its mode, the node in use and its latency.
struct ModeCardInputs {
    bool active = false;
    std::optional<BeginnerHomeOperation> operation;
    bool applyPending = false;
    // The stored target, naming the node in use while the mode is in force.
    std::optional<BeginnerProxyTarget> target;
    std::optional<qint64> delay;

    bool operator==(const ModeCardInputs&) const = default;
};

// "已生效" on the accent, or "待选择" on the panel colour.
class _ModeStatusBadge final : public QWidget {
    Q_OBJECT
public:
    explicit _ModeStatusBadge(bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return _active; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _active;
};

class BeginnerModeCard final : public QWidget {
    Q_OBJECT
public:
    BeginnerModeCard(BeginnerHomeMode mode, rx::Container& container, QWidget* parent = nullptr);

    BeginnerHomeMode mode() const { return _mode; }
    const ModeCardInputs& inputs() const { return _inputs; }
    const beginner::ModeCardTexts& texts() const { return _texts; }
    OstrunePanel* panel() const { return _panel; }
    _ModeStatusBadge* badge() const { return _badge; }
    OstruneLine* targetLine() const { return _target; }
    OstruneLine* delayLine() const { return _delay; }
    OstruneLine* smartLine() const { return _smart; }
    OstrunePrimaryAction* primaryAction() const { return _primary; }
    CommonCircleLoading* spinner() const { return _spinner; }
    IconButton* chooseButton() const { return _choose; }
    IconButton* testButton() const { return _test; }
    IconButton* diagnoseButton() const { return _diagnose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(const ModeCardInputs& inputs);
    void presentSmart();
    void placeSpinner();
    void choose();

    BeginnerHomeMode _mode;
    rx::Container& _container;
    ModeCardInputs _inputs;
    beginner::ModeCardTexts _texts;
    OstrunePanel* _panel;
    OstruneGlyph* _glyph;
    OstruneLine* _name;
    _ModeStatusBadge* _badge;
    OstruneLine* _description;
    OstruneLine* _target;
    OstruneGlyph* _speedGlyph;
    OstruneLine* _delay;
    OstruneLine* _smart;
    OstrunePrimaryAction* _primary;
    CommonCircleLoading* _spinner;
    IconButton* _choose;
    IconButton* _test;
    IconButton* _diagnose;
};

}  // namespace ostrune

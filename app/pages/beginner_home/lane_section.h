#pragma once

// The beginner home's lane section: the three scene lanes as tiles, and below them the node of
// each lane that needs one, or why the lanes do nothing yet.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/lane_scene_info.h"
#include "rx/provider.h"

namespace ostrune {

class LaneTile;
class OstruneGlyph;
class OstruneLine;
class TextButton;

// What the node line of a scene shows: the lane's stored node and its latency.
struct LaneNodeLineInputs {
    std::optional<QString> nodeName;
    std::optional<qint64> latency;

    bool operator==(const LaneNodeLineInputs&) const = default;
};

extern const rx::ProviderFamily<LaneScene, LaneNodeLineInputs> laneNodeLineInputsProvider;

// Which lines stand under the tiles.
struct LaneSectionInputs {
    // The lanes that are on and need a node, in scene order.
    QList<LaneScene> nodeLines;
    // A lane is on while the proxy is off.
    bool warning = false;

    bool operator==(const LaneSectionInputs&) const = default;
};

extern const rx::Provider<LaneSectionInputs> laneSectionInputsProvider;

class LaneNodeLine final : public QWidget {
    Q_OBJECT
public:
    explicit LaneNodeLine(LaneScene scene, QWidget* parent = nullptr);

    LaneScene scene() const { return _scene; }
    const LaneNodeLineInputs& inputs() const { return _inputs; }
    OstruneLine* text() const { return _text; }
    OstruneGlyph* glyph() const { return _glyph; }
    TextButton* changeButton() const { return _change; }

    // Opens the lane node sheet and stores the node chosen there.
    QCoro::Task<> _changeNode();

private:
    void setInputs(const LaneNodeLineInputs& inputs);
    void present();

    LaneScene _scene;
    LaneNodeLineInputs _inputs;
    OstruneGlyph* _glyph;
    OstruneLine* _text;
    TextButton* _change;
};

class LaneSection : public QWidget {
    Q_OBJECT
public:
    explicit LaneSection(QWidget* parent = nullptr);

    LaneTile* tile(LaneScene scene) const;
    LaneNodeLine* nodeLine(LaneScene scene) const;
    // The warning shown while a lane is on and the proxy is off.
    OstruneLine* warning() const { return _warning; }
    // The lines visible under the tiles, top to bottom.
    QList<QWidget*> shownLines() const;

private:
    void setInputs(const LaneSectionInputs& inputs);

    QList<LaneTile*> _tiles;
    QList<LaneNodeLine*> _nodeLines;
    OstruneLine* _warning;
    QWidget* _warningBox;
};

}  // namespace ostrune

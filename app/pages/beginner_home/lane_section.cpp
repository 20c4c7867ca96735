/*
 * Builds the lane section of the beginner home and keeps it in step with the app state. Two
 * providers turn the stored lanes, the current profile and the running state into small value
 * structs; the widgets watch those structs and redraw from them. The section provider decides
 * which lines stand under the tiles, while each node line watches its own per-scene provider for
 * the node name and latency. A new node travels the other way: the sheet returns a candidate, the
 * lane actions store it, and no widget here writes the result into its own inputs. The tiles'
 * shadows are painted by the widget that holds the tiles, driven by each tile's level signal.
 */
#include "pages/beginner_home/lane_section.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/sheets/lane_node_sheet.h"
#include "models/group.h"
#include "pages/beginner_home/lane_tile.h"
#include "providers/derived.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/material/material_button.h"
#include "widgets/material/material_style.h"

namespace ostrune {

namespace {

// This order is used twice: for the tiles from left to right and for the lanes the section
// provider lists.
constexpr LaneScene kLaneSectionScenes[] = {LaneScene::ai, LaneScene::streaming, LaneScene::direct};
constexpr int kLaneSectionInset = 13;
constexpr double kLaneShadowBlur = 20;
constexpr double kLaneShadowSpread = -8;

// The panel's content: paints the tiles' shadows beneath them, where the tiles cannot reach.
class LaneSectionBody final : public QWidget {
public:
    explicit LaneSectionBody(QWidget* parent = nullptr) : QWidget(parent) {}

    // Meant to be called once, after the tiles are built: each call adds connections and drops
    // none, so a second call with the same tiles would double their updates.
    void setTiles(QList<LaneTile*> tiles) {
        _tiles = std::move(tiles);
        for (LaneTile* tile : _tiles) {
            QPointer<LaneTile> watched(tile);
            connect(tile, &LaneTile::fillChanged, this, [this, watched](double) {
                if (!watched)
                    return;
                // The other tiles cover their part of the shadow: they are not drawn again.
                QRegion area(shadowArea(watched));
                // The emitting tile's own rectangle stays in the area; just its neighbours are cut
                // out. With the middle tile filling, the area is its shadow rectangle minus the
                // left and right tiles, which leaves the gaps and the strips above and below.
                for (const LaneTile* other : std::as_const(_tiles)) {
                    if (other != watched)
                        area -= QRegion(other->geometry());
                }
                update(area);
            });
        }
    }

protected:
    // Goes through the whole tile list on each paint and relies on the update region to clip what
    // was not asked for. The accent is read here, so a paint after a theme change takes the new
    // colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = OstruneTheme::of(this).accent;
        for (LaneTile* tile : _tiles) {
            // An almost empty tile gets no shadow at all, which also saves the drawing while the
            // lanes are off.
            const double t = tile->fill();
            if (t <= 0.04)
                continue;
            // One shadow picture per size, faded by the level instead of remade each frame.
            painter.setOpacity(std::min(1.0, t));
            // The painter's opacity multiplies the colour's own: at level 0.5 the 0.16 accent
            // comes out at 0.08. The rectangle can be used as it stands because the tiles are
            // direct children of this widget, so their geometry is in its coordinates.
            ostrune_look::paintSoftShadow(painter, QRectF(tile->geometry()),
                                          LaneFillPainter::kCornerRadius,
                                          ostrune_look::withOpacity(accent, 0.16), kLaneShadowBlur,
                                          kLaneShadowSpread, QPointF(0, 6));
        }
    }

private:
    // Has to cover all that paintSoftShadow can touch, or old shadow pixels stay behind. The blur
    // of 20 plus 4 spare gives 24 on each side, and the bottom gets 6 more for the downward
    // offset: a 100 by 120 tile yields an area of 148 by 174. Change it together with the blur or
    // the offset in paintEvent.
    static QRect shadowArea(const LaneTile* tile) {
        const int room = static_cast<int>(kLaneShadowBlur) + 4;
        return tile->geometry().adjusted(-room, -room, room, room + 6);
    }

    QList<LaneTile*> _tiles;
};

TextStyle laneSmallStyle(const QWidget* w) {
    return AppTheme::of(w).textTheme.bodySmall;
}

}  // namespace

// Works in two steps: the stored lane of the scene gives the target, then the target's group gives
// the test URL under which the latency is looked up. The lane's enable flag plays no part, so a
// node is reported for a lane that is off too.
const rx::ProviderFamily<LaneScene, LaneNodeLineInputs> laneNodeLineInputsProvider{
    "laneNodeLineInputsProvider", [](rx::Ref& ref, const LaneScene& scene) {
        const std::optional<qint64> profileId = ref.watch(currentProfileIdProvider);
        const std::optional<BeginnerProxyTarget> target = ref.watch(beginnerHomeProvider.select(
            [profileId,
             scene](const BeginnerHomeProps& props) -> std::optional<BeginnerProxyTarget> {
                const std::optional<ProxyLane> lane = storedLaneOf(props, profileId, scene);
                return lane ? lane->target : std::nullopt;
            }));
        LaneNodeLineInputs inputs;
        // Without a profile, a stored lane or a target both fields stay empty, which the node line
        // shows as no node chosen.
        if (!target)
            return inputs;
        inputs.nodeName = target->proxyName;
        // Read where the lane node sheet's test records it: under the group's test URL.
        const std::optional<QString> testUrl = ref.watch(
            groupsProvider.select([groupName = target->groupName](const QList<Group>& groups) {
                // A group that is no longer in the list gives no test URL; the name is still shown
                // and the latency is then looked up without one.
                const std::optional<Group> group = GroupsExt::getGroup(groups, groupName);
                return group ? group->testUrl : std::nullopt;
            }));
        inputs.latency = ref.watch(delayProvider(DelayKey{target->proxyName, testUrl}));
        return inputs;
    }};

// Yields the warning or the node lines, not both. With the AI lane on and the proxy stopped the
// result is warning = true and an empty list; once the proxy runs it is no warning and the AI
// scene in the list.
const rx::Provider<LaneSectionInputs> laneSectionInputsProvider{
    "laneSectionInputsProvider", [](rx::Ref& ref) {
        const std::optional<qint64> profileId = ref.watch(currentProfileIdProvider);
        const QList<std::optional<ProxyLane>> lanes =
            ref.watch(beginnerHomeProvider.select([profileId](const BeginnerHomeProps& props) {
                // Holds one entry per scene, empty where nothing is stored, so the order of the
                // scenes survives into nodeLines.
                QList<std::optional<ProxyLane>> out;
                for (LaneScene scene : kLaneSectionScenes)
                    out << storedLaneOf(props, profileId, scene);
                return out;
            }));
        const bool running = ref.watch(isStartProvider);
        LaneSectionInputs inputs;
        bool anyOn = false;
        // The direct lane counts here as well: it gets no node line, but being on while the proxy
        // is stopped is enough for the warning.
        for (const std::optional<ProxyLane>& lane : lanes) {
            if (lane && lane->enable)
                anyOn = true;
        }
        if (anyOn && !running) {
            inputs.warning = true;
            return inputs;
        }
        for (const std::optional<ProxyLane>& lane : lanes) {
            if (lane && lane->enable && !laneSceneInfoOf(lane->scene).isDirect)
                inputs.nodeLines << lane->scene;
        }
        return inputs;
    }};

// ---- node line ----

LaneNodeLine::LaneNodeLine(LaneScene scene, QWidget* parent)
    : QWidget(parent),
      _scene(scene),
      _glyph(new OstruneGlyph(scene == LaneScene::streaming ? OstruneGlyphType::laneStreaming
                                                            : OstruneGlyphType::laneAi,
                              15)),
      _text(new OstruneLine([](const QWidget* w) { return laneSmallStyle(w); })),
      _change(new TextButton(QStringLiteral("换节点"))) {
    setObjectName(QStringLiteral("laneNodeLine_") + laneSceneInfoOf(scene).sceneKey);
    // The Ignored width keeps a long node name from widening the section: the text takes what the
    // glyph and the button leave over.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont font = _change->font();
    font.setPixelSize(12);
    _change->setFont(font);
    _change->setCompact(true);
    // A 28 high button with the room for its focus ring: the line stays low.
    _change->setFixedHeight(28 + 2 * MaterialStyle::kFocusMargin);
    _change->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_glyph, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    row->addWidget(_change, 0, Qt::AlignVCenter);
    connect(_change, &QAbstractButton::clicked, this,
            [this] { detach(_changeNode(), QStringLiteral("lane node change")); });
    // The colours are computed in present() rather than looked up while painting, so a theme
    // change has to run it again.
    ostrune_look::followTheme(this, [this] { present(); });
    rx::watch(this, globalState().container(), laneNodeLineInputsProvider(scene),
              [this](const LaneNodeLineInputs& inputs) { setInputs(inputs); });
}

void LaneNodeLine::setInputs(const LaneNodeLineInputs& inputs) {
    _inputs = inputs;
    present();
}

// Rebuilds the whole line from _inputs and the theme, so it may be called at any time. Until
// inputs arrive, the default ones give the muted look without a node.
void LaneNodeLine::present() {
    const OstruneTheme theme = OstruneTheme::of(this);
    const bool named = _inputs.nodeName.has_value();
    _glyph->setColor(named ? theme.accent : theme.inkMuted);
    _glyph->setActive(named);
    if (!named) {
        _text->setText(QStringLiteral("未选节点"));
        _text->setColor(theme.inkMuted);
        return;
    }
    // A named node without a latency still passes through here; the empty value goes on to
    // delayText and delayColor, so text and colour come from the same reading.
    _text->setText(*_inputs.nodeName + QStringLiteral(" · ") +
                   beginner::delayText(_inputs.latency));
    _text->setColor(beginner::delayColor(this, _inputs.latency));
}

// Everything needed after the sheet is a local: the scene is copied before the first co_await, and
// no member is touched once the coroutine resumes, since the widget may have been destroyed by
// then.
QCoro::Task<> LaneNodeLine::_changeNode() {
    QPointer<LaneNodeLine> self(this);
    const LaneScene scene = _scene;
    PopResult<SmartProxyCandidate> picking = showLaneNodeSheet(this);
    const std::optional<SmartProxyCandidate> chosen = co_await std::move(picking);
    // Closing the sheet without a choice ends here and the stored node stays as it was.
    if (!chosen)
        co_return;
    // The node is the user's choice even when the line is gone by now.
    const std::shared_ptr<LaneActions> actions =
        globalState().container().read(laneActionsProvider);
    // The shared pointer above lives in the coroutine frame, so the actions object outlasts the
    // wait even if the provider replaces it meanwhile.
    QCoro::Task<> storing = actions->setLaneNode(scene, *chosen);
    co_await std::move(storing);
}

// ---- section ----

LaneSection::LaneSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("laneSection"));
    // Tiles and lines are created without a parent and become children of this widget through its
    // layout. The shadow code needs the tiles to stay its direct children.
    auto* body = new LaneSectionBody;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kLaneSectionInset, kLaneSectionInset, kLaneSectionInset,
                               kLaneSectionInset);
    column->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(7);
    auto* title = new OstruneLine([](const QWidget* w) {
        TextStyle s = TextStyleExtension::toBold(AppTheme::of(w).textTheme.bodyLarge);
        s.color = OstruneTheme::of(w).ink;
        return s;
    });
    title->setText(QStringLiteral("常用场景"));
    auto* subtitle = new OstruneLine([](const QWidget* w) {
        TextStyle s = laneSmallStyle(w);
        s.color = OstruneTheme::of(w).inkMuted;
        return s;
    });
    subtitle->setText(QStringLiteral("· 一键配好"));
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->addWidget(title, 0, Qt::AlignBottom);
    heading->addWidget(subtitle, 1, Qt::AlignBottom);
    column->addLayout(heading);
    column->addSpacing(9);

    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    for (LaneScene scene : kLaneSectionScenes) {
        auto* tile = new LaneTile(scene);
        _tiles << tile;
        // Equal stretch together with the tiles' Ignored width policy gives the three tiles the
        // same width, whatever their texts need.
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);
    // Must follow the loop, because the list is handed over by value and tiles added later would
    // get no shadow.
    body->setTiles(_tiles);

    // Just the two lanes that go through a node have a line; a further scene of that kind must be
    // added here too, or setInputs finds no widget to show for it.
    for (LaneScene scene : {LaneScene::ai, LaneScene::streaming}) {
        auto* line = new LaneNodeLine(scene);
        // The gap above is part of the line itself, so it disappears when the line is hidden.
        line->setContentsMargins(0, 8, 0, 0);
        line->hide();
        _nodeLines << line;
        column->addWidget(line);
    }
    _warning = new OstruneLine([](const QWidget* w) {
        TextStyle s = laneSmallStyle(w);
        s.color = AppTheme::of(w).colorScheme.color(&ColorRoles::error);
        return s;
    });
    _warning->setObjectName(QStringLiteral("laneWarning"));
    _warning->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The box exists for the 9 pixel gap above the warning: hiding the box removes text and gap
    // together.
    _warningBox = new QWidget;
    auto* warningRow = new QVBoxLayout(_warningBox);
    warningRow->setContentsMargins(0, 9, 0, 0);
    warningRow->addWidget(_warning);
    _warningBox->hide();
    column->addWidget(_warningBox);

    auto* panel = new OstrunePanel(body, false, false, QMargins(0, 0, 0, 0));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    // Watching starts last because setInputs uses the lines, the warning and its box, which must
    // exist by then.
    rx::watch(this, globalState().container(), laneSectionInputsProvider,
              [this](const LaneSectionInputs& inputs) { setInputs(inputs); });
}

LaneTile* LaneSection::tile(LaneScene scene) const {
    for (LaneTile* t : _tiles) {
        if (t->_scene() == scene)
            return t;
    }
    return nullptr;
}

// Returns null for the direct lane, which has no node line.
LaneNodeLine* LaneSection::nodeLine(LaneScene scene) const {
    for (LaneNodeLine* line : _nodeLines) {
        if (line->scene() == scene)
            return line;
    }
    return nullptr;
}

// Asks isHidden() instead of isVisible(), so the answer holds even while the section itself is not
// on screen. The warning is judged by its box, since the box is what gets hidden, but the text
// widget is what is returned.
QList<QWidget*> LaneSection::shownLines() const {
    QList<QWidget*> out;
    for (LaneNodeLine* line : _nodeLines) {
        if (!line->isHidden())
            out << line;
    }
    if (!_warningBox->isHidden())
        out << _warning;
    return out;
}

// Sets every line on each call, so lines that dropped out of the list are hidden without any
// record of the previous inputs.
void LaneSection::setInputs(const LaneSectionInputs& inputs) {
    for (LaneNodeLine* line : _nodeLines)
        line->setVisible(inputs.nodeLines.contains(line->scene()));
    // The text is set when first shown: its sign needs the colour emoji font, which measuring a
    // hidden line at every start would open for nothing.
    if (inputs.warning && _warning->text().isEmpty())
        _warning->setText(QStringLiteral("⚠️ 需先开启「日常代理」或「深度代理」，分流才生效"));
    _warningBox->setVisible(inputs.warning);
}

}  // namespace ostrune

/*
 * Renders one recommendation value as a card, rebuilding the inner widget from scratch on each
 * accepted value. Data enters through setValue, which either ignores a loading value or passes it
 * to rebuild; rebuild picks a loading, error, no-recommendation or advice layout and recomputes
 * the switch target and button. The switch leaves through the callback given at construction, so
 * the card itself changes no selection. To keep the old advice visible during a reload,
 * expectRefresh must be called before the loading value arrives.
 */
#include "custom/ui/sheets/smart_proxy_recommendation_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "custom/beginner/smart_proxy_advice.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "custom/ui/sheets/smart_proxy_color.h"
#include "theme/app_theme.h"
#include "widgets/card/common_card.h"
#include "widgets/material/material_button.h"

namespace ostrune {

SmartProxyRecommendationCard::SmartProxyRecommendationCard(
    std::function<void(SmartProxyCandidate)> onSwitch, QWidget* parent)
    : QWidget(parent), _onSwitch(std::move(onSwitch)), _column(new QVBoxLayout(this)) {
    _column->setContentsMargins(0, 0, 0, 0);
}

// Loading is swallowed only when a refresh was announced and real content is up; after an error
// _shown is false, so the loading text appears even then. Any settled value, error included, ends
// the announced refresh.
void SmartProxyRecommendationCard::setValue(const Value& value) {
    if (value.isLoading() && _refreshing && _shown)
        return;
    if (!value.isLoading())
        _refreshing = false;
    rebuild(value);
}

void SmartProxyRecommendationCard::rebuild(const Value& value) {
    // Deletion is deferred because a rebuild can be set off by a click on the old content's own
    // button. The button pointer and the target belong to that content, so both are cleared before
    // anything new is built.
    if (_content)
        _content->deleteLater();
    _switchButton = nullptr;
    _switchTarget.reset();
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);
    TextStyle body = text.bodyMedium;
    body.color = theme.ink;
    _shown = false;
    if (value.isLoading()) {
        column->addWidget(
            beginner::sheetLabel(QStringLiteral("正在读取稳定性记录..."), body, inner));
    } else if (value.hasError()) {
        column->addWidget(beginner::sheetLabel(QStringLiteral("稳定性记录暂不可用"), body, inner));
    } else if (!value.value()) {
        column->addWidget(
            beginner::sheetLabel(QStringLiteral("选择节点后可获得稳定性建议"), body, inner));
        _shown = true;
    } else {
        _shown = true;
        const SmartProxyRecommendation& r = *value.value();
        const std::optional<SmartProxyScore>& shownScore = r.target ? r.target : r.current;
        // A switch is offered when there is a target and it differs from the node in use, or no
        // node is in use. Target A with current A leaves _switchTarget empty and so makes no
        // button.
        if (r.target && (!r.current || r.current->candidate != r.target->candidate))
            _switchTarget = r.target->candidate;
        TextStyle headline = text.titleMedium;
        headline.fontWeight = 700;
        headline.color = smartProxyColor(this, r);
        column->addWidget(
            beginner::sheetLabel(beginner::decisionHeadline(r.decision), headline, inner));
        column->addWidget(beginner::sheetLabel(r.reason, body, inner));
        if (shownScore) {
            TextStyle small = text.bodySmall;
            small.color = theme.inkMuted;
            column->addWidget(beginner::sheetLabel(shownScore->candidate.proxyName +
                                                       QStringLiteral(" · ") +
                                                       beginner::smartProxyScoreText(shownScore),
                                                   small, inner));
        }
        if (_switchTarget) {
            auto* row = new QHBoxLayout();
            row->addStretch(1);
            auto* button = new SheetTestButton(ButtonKind::tonal, QStringLiteral("切换推荐节点"),
                                               QStringLiteral("切换推荐节点"),
                                               {OstruneGlyphType::diagnose, {}}, inner);
            // Copied into the handler, since the next rebuild resets _switchTarget while the old
            // button may still exist.
            const SmartProxyCandidate target = *_switchTarget;
            button->setAction([this, target] {
                if (_onSwitch)
                    _onSwitch(target);
            });
            _switchButton = button->button();
            row->addWidget(button);
            column->addLayout(row);
        }
    }
    _content = new CommonCard(CommonCardType::plain, inner, {}, this);
    _column->addWidget(_content);
}

}  // namespace ostrune

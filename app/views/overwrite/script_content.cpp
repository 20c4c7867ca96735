/*
 * Shows the script library as a list of cards with radios and stores which script the profile
 * uses. A press on a card or radio goes to _handleChange, which only updates the profile;
 * listeners on the library and on the profile then call rebuild, which recreates all rows from the
 * stored state. Scripts edited on the pushed configuration page reach the list by the same route.
 */
#include "views/overwrite/script_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/scripts/scripts_view.h"
#include "widgets/card/common_card.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/common/more_action_button.h"
#include "widgets/material/radio_button.h"
#include "widgets/navigation/base_navigator.h"

namespace ostrune {

namespace {

QWidget* scriptGap(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

QCoro::Task<> awaitScriptsPage(PopResult<Unit> pushed) {
    auto waiting = std::move(pushed);
    co_await std::move(waiting);
}

}  // namespace

ScriptContent::ScriptContent(qint64 profileId, QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _profileId(profileId) {
    setObjectName(QStringLiteral("ScriptContent"));
    const AppLocalizations texts;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(scriptGap(24));
    auto* header = new InfoHeader(Info{.label = texts.overrideScript()});
    header->setObjectName(QStringLiteral("overrideScriptHeader"));
    column->addWidget(header);
    column->addWidget(scriptGap(8));
    auto* rows = new QWidget;
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(16, 0, 16, 0);
    _rows->setSpacing(8);
    column->addWidget(rows);
    QPointer<ScriptContent> self(this);
    _configure = new MoreActionButton(
        [self] {
            if (!self)
                return;
            auto pushed = BaseNavigator::push<Unit>(self, new ScriptsView);
            detach(awaitScriptsPage(std::move(pushed)), QStringLiteral("ScriptContent.scripts"));
        },
        texts.goToConfigureScript());
    _configure->setObjectName(QStringLiteral("goToConfigureScript"));
    auto* configureRow = new QWidget;
    auto* configureLayout = new QVBoxLayout(configureRow);
    configureLayout->setContentsMargins(16, 8, 16, 0);
    configureLayout->addWidget(_configure);
    column->addWidget(configureRow);

    // Two sources feed the rows: the library decides which exist, the profile which one is
    // checked. A change in either rebuilds them all.
    rx::listen(this, _container, scriptsProvider,
               [this](const rx::AsyncValue<QList<Script>>&) { rebuild(); });
    rx::listen(this, _container, profileProvider(_profileId),
               [this](const std::optional<Profile>&) { rebuild(); });
    rebuild();
}

void ScriptContent::rebuild() {
    // While the library has no value the list is simply empty. A missing profile, or a chosen id
    // that is not in the library, leaves every radio unchecked.
    const QList<Script> scripts = _container.read(scriptsProvider).valueOr(QList<Script>());
    const std::optional<Profile> profile = _container.read(profileProvider(_profileId));
    const std::optional<qint64> chosen = profile ? profile->scriptId : std::nullopt;
    // takeAt hands over the layout item but not its widget, so both are released here. The widget
    // goes through deleteLater because the rebuild may have been set off by a click on that very
    // row.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _cards.clear();
    _radios.clear();
    QPointer<ScriptContent> self(this);
    for (const Script& script : scripts) {
        const qint64 id = script.id;
        auto change = [self, id] {
            if (self)
                self->_handleChange(id);
        };
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(8, 4, 16, 4);
        row->setSpacing(8);
        auto* radio = new RadioButton;
        radio->setObjectName(QStringLiteral("scriptRadio"));
        radio->setCompact(true);
        radio->setToggleable(true);
        // An auto-exclusive button cannot be unchecked by clicking it, yet a second click on the
        // chosen script has to clear the choice.
        radio->setAutoExclusive(false);
        // An empty choice equals no id. Setting the state from code does not emit clicked, so
        // building the rows never writes back to the profile.
        radio->setChecked(chosen == id);
        connect(radio, &QAbstractButton::clicked, this, change);
        auto* label = new QLabel(script.label);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(radio);
        row->addWidget(label, 1);
        auto* card =
            new CommonCard(CommonCardType::filled, content, CommonCardOptions{.onPressed = change});
        card->setObjectName(QStringLiteral("script_%1").arg(id));
        _rows->addWidget(card);
        _cards.append(card);
        _radios.append(radio);
    }
}

// The toggle is decided against the profile passed to the update, not against the radio's state.
// With script 7 stored, pressing 7 stores none; with 3 or none stored, pressing 7 stores 7.
void ScriptContent::_handleChange(qint64 scriptId) {
    _container.read(profilesProvider.notifier())
        ->updateProfile(_profileId, [scriptId](const Profile& profile) {
            Profile next = profile;
            next.scriptId =
                profile.scriptId == scriptId ? std::nullopt : std::optional<qint64>(scriptId);
            return next;
        });
}

}  // namespace ostrune

/*
 * Builds the entry page of the settings as one scrolling list of two containers: the upper one
 * takes the pages handed over by the navigation, the lower one the Settings and Other sections.
 * The constructor makes both containers empty and attaches watches whose callbacks fill them. Each
 * builder empties its container and creates fresh rows, keeping its argument in a member so that a
 * language change can run it again. The builders are coupled: whether the upper container has rows
 * decides how the Settings header is spaced, so buildMore may call buildSections.
 */
#include "views/tools/tools_view.h"

#include <QEvent>
#include <QVBoxLayout>

#include "actions/system_action.h"
#include "providers/navigation_state.h"
#include "providers/settings.h"
#include "views/application/application_setting_view.h"
#include "views/backup/backup_and_restore.h"
#include "views/common/setting_rows.h"
#include "views/config/advanced_config_view.h"
#include "views/config/config_view.h"
#include "views/developer/about_view.h"
#include "views/developer/developer_view.h"
#include "views/hotkey/hot_key_view.h"
#include "views/theme/theme_view.h"
#include "widgets/list/list_header.h"
#include "widgets/list/sections.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// The end of the list keeps this much free below the last row.
constexpr int kEndSpace = 20;

// Written in the form tagOf returns, because the row compares its current value in that form with
// these. The nullopt entry is the choice of no fixed language. Each tag also serves as a text key,
// see localeText.
const QList<std::optional<QString>> kLocaleOptions{std::nullopt, QStringLiteral("en"),
                                                   QStringLiteral("ja"), QStringLiteral("ru"),
                                                   QStringLiteral("zh_CN")};

// "zh" with "CN" gives "zh_CN", "en" without a country gives "en". No locale stays nullopt and
// does not become an empty string, since localeText tells the two apart.
std::optional<QString> tagOf(const std::optional<LocaleTag>& locale) {
    if (!locale)
        return std::nullopt;
    if (locale->countryCode.isEmpty())
        return locale->languageCode;
    return locale->languageCode + QLatin1Char('_') + locale->countryCode;
}

QString localeText(const std::optional<QString>& tag) {
    return tag ? AppLocalizations().byKey(*tag) : textOf(&AppLocalizations::defaultText);
}

SettingRow* localeItem() {
    auto* row = new SettingRow(QStringLiteral("LocaleItem"));
    // Bound to the locale alone out of all the application settings. The text function inside
    // copies the locale, as it can run after the builder's argument is gone.
    row->bind(appSettingProvider.select([](const AppSettingProps& p) { return p.locale; }),
              [](const std::optional<QString>& locale) {
                  return new ListItem(
                      rowProps({QStringLiteral("language"), keyText(&AppLocalizations::language),
                                [locale] { return localeText(locale); }}),
                      OptionsDelegate<QString>{
                          .title = textOf(&AppLocalizations::language),
                          .options = kLocaleOptions,
                          .value = tagOf(utils().getLocaleForString(locale)),
                          .textBuilder =
                              [](const std::optional<QString>& tag) {
                                  return getLocaleString(utils().getLocaleForString(tag));
                              },
                          .onChanged =
                              [](std::optional<QString> tag, bool dismissed) {
                                  // Closed without a choice: the language stays.
                                  if (dismissed)
                                      return;
                                  // Picking the default entry arrives here too, with nullopt as
                                  // the tag, and stores no locale. Only the dismissed flag tells
                                  // that choice from closing the dialog.
                                  updateSetting(appSettingProvider,
                                                [&](AppSettingProps& p) { p.locale = tag; });
                              }});
              });
    return row;
}

// Takes a function that makes the page, not the page itself, so the row can be built without the
// caller creating the screen first.
ListItem* pageRow(const QString& name, RowTexts texts, std::function<QWidget*()> page) {
    auto* row = new ListItem(rowProps(texts), OpenDelegate{.page = std::move(page)});
    row->setObjectName(name);
    return row;
}

QCoro::Task<> handleDisclaimer() {
    auto asked = globalState().showDisclaimer();
    const bool agreed = co_await std::move(asked);
    if (agreed)
        co_return;
    // The local shared_ptr lives in the coroutine's frame and keeps the action alive until
    // handleExit has finished, even while the coroutine is suspended.
    const std::shared_ptr<SystemAction> system =
        globalState().container().read(systemActionProvider.notifier());
    co_await system->handleExit();
}

}  // namespace

QString getLocaleString(const std::optional<LocaleTag>& locale) {
    return localeText(tagOf(locale));
}

ToolsView::ToolsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ToolsView"));
    _more = new QWidget;
    new QVBoxLayout(_more);
    _more->layout()->setContentsMargins(0, 0, 0, 0);
    _more->layout()->setSpacing(0);
    _sections = new QWidget;
    new QVBoxLayout(_sections);
    _sections->layout()->setContentsMargins(0, 0, 0, 0);
    _sections->layout()->setSpacing(0);
    // The list view keeps 16 of its own below the last item.
    QWidget* list = settingsListView({_more, _sections}, kEndSpace - 16);
    list->setObjectName(QStringLiteral("toolsList"));

    CommonScaffold scaffold;
    scaffold.title = textOf(&AppLocalizations::tools);
    scaffold.body = list;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonScaffoldState(std::move(scaffold)));

    rx::Container& container = globalState().container();
    // The callback uses only developerMode. The locale is part of the pair so that a change of
    // language setting builds the sections again as well.
    rx::watch(this, container, appSettingProvider.select([](const AppSettingProps& p) {
        return std::pair(p.locale, p.developerMode);
    }),
              [this](const std::pair<std::optional<QString>, bool>& value) {
                  buildSections(value.second);
              });
    rx::watch(this, container, moreToolsSelectorStateProvider,
              [this](const MoreToolsSelectorState& state) { buildMore(state.navigationItems); });
}

// Titles and section headers are passed on as finished strings, so a new language needs them made
// anew. The members left by the last build supply the arguments.
void ToolsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    if (auto* scaffold = findChild<CommonScaffoldState*>()) {
        // A copy of the current scaffold keeps the body and everything else; only the title is
        // replaced before the rebuild.
        CommonScaffold view = scaffold->view();
        view.title = textOf(&AppLocalizations::tools);
        scaffold->rebuild(view);
    }
    buildSections(_developerMode);
    // The argument is the member itself, so wasShown equals the new state inside buildMore and the
    // sections built just above are not built a second time.
    buildMore(_moreItems);
}

namespace {

// Takes the first item until the layout is empty. Deleting a layout item does not delete its
// widget, so both are handled. The widget goes by deleteLater because a rebuild can start from one
// of its own handlers, and is hidden first so that it does not show beside the new rows until
// then.
void clear(QWidget* box) {
    while (QLayoutItem* item = box->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

void ToolsView::buildMore(const QList<NavigationItem>& items) {
    // Has to be read before the assignment below, which in turn has to come before buildSections,
    // since that reads _moreItems. Going from no items to two builds the sections again; going
    // from two to three leaves them alone.
    const bool wasShown = !_moreItems.isEmpty();
    _moreItems = items;
    // The settings section is the first one only without this one; its header's gap follows.
    if (wasShown != !items.isEmpty())
        buildSections(_developerMode);
    clear(_more);
    if (items.isEmpty())
        return;
    _more->layout()->addWidget(new ListHeader(textOf(&AppLocalizations::more)));
    QList<QWidget*> rows;
    for (const NavigationItem& item : items) {
        // Copied out of the item because the text functions below outlive this pass of the loop.
        // Without a description the row gets an empty function, not one that returns an empty
        // text.
        const std::optional<QString> description = item.description;
        const QString title = enumName(item.label);
        auto* row =
            pageRow(QStringLiteral("more_") + title,
                    RowTexts{item.icon.name, [title] { return AppLocalizations().byKey(title); },
                             description ? std::function<QString()>([description] {
                                 return AppLocalizations().byKey(*description);
                             })
                                         : std::function<QString()>()},
                    [builder = item.builder] { return builder(nullptr); });
        rows.append(row);
    }
    for (QWidget* view : generateSection(rows))
        _more->layout()->addWidget(view);
}

void ToolsView::buildSections(bool developerMode) {
    // Kept for changeEvent and buildMore, which build the sections again without a new value from
    // the provider.
    _developerMode = developerMode;
    clear(_sections);
    using L = AppLocalizations;
    const QList<QWidget*> settings{
        localeItem(),
        pageRow(QStringLiteral("ThemeItem"),
                {QStringLiteral("style"), keyText(&L::theme), keyText(&L::themeDesc)},
                [] { return new ThemeView; }),
        pageRow(QStringLiteral("BackupItem"),
                {QStringLiteral("cloud_sync"), keyText(&L::backupAndRestore),
                 keyText(&L::backupAndRestoreDesc)},
                [] { return new BackupAndRestore; }),
        pageRow(QStringLiteral("HotkeyItem"),
                {QStringLiteral("keyboard"), keyText(&L::hotkeyManagement),
                 keyText(&L::hotkeyManagementDesc)},
                [] { return new HotKeyView; }),
        pageRow(QStringLiteral("ConfigItem"),
                {QStringLiteral("edit"), keyText(&L::basicConfig), keyText(&L::basicConfigDesc)},
                [] { return new ConfigView; }),
        pageRow(
            QStringLiteral("AdvancedConfigItem"),
            {QStringLiteral("build"), keyText(&L::advancedConfig), keyText(&L::advancedConfigDesc)},
            [] { return new AdvancedConfigView; }),
        pageRow(
            QStringLiteral("SettingItem"),
            {QStringLiteral("settings"), keyText(&L::application), keyText(&L::applicationDesc)},
            [] { return new ApplicationSettingView; }),
    };
    ListItemProps disclaimerProps =
        rowProps({QStringLiteral("gavel"), keyText(&L::disclaimer), {}});
    // A tap handler cannot await, so the coroutine is handed to detach and the handler returns
    // without the answer.
    disclaimerProps.onTap = [] { detach(handleDisclaimer(), QStringLiteral("disclaimer")); };
    auto* disclaimer = new ListItem(disclaimerProps);
    disclaimer->setObjectName(QStringLiteral("DisclaimerItem"));
    QList<QWidget*> other{disclaimer};
    if (developerMode) {
        other.append(pageRow(QStringLiteral("DeveloperItem"),
                             {QStringLiteral("developer_board"), keyText(&L::developerMode), {}},
                             [] { return new DeveloperView; }));
    }
    other.append(pageRow(QStringLiteral("InfoItem"),
                         {QStringLiteral("info"), keyText(&L::about), {}},
                         [] { return new AboutView; }));
    // Settings counts as the first section only while the upper container is empty. Other follows
    // Settings in either case, hence its constant false.
    const bool moreShown = !_moreItems.isEmpty();
    for (QWidget* view : generateSection(settings, !moreShown, textOf(&L::settings)))
        _sections->layout()->addWidget(view);
    for (QWidget* view : generateSection(other, false, textOf(&L::other)))
        _sections->layout()->addWidget(view);
}

}  // namespace ostrune

/*
 * Builds the rows of the basic settings page, each tied to one field of a settings record. A row
 * built here binds a selector to a builder: the selector picks the field, the builder turns its
 * value into a ListItem, and the item's callback writes a new value back through updateSetting.
 * Simple on/off fields go through switchRow with a getter and a setter instead. The port row and
 * the secret row start coroutines on a tap. Three records are involved: patchClashConfigProvider
 * for most rows, appSettingProvider for the test URL and networkSettingProvider for the system DNS
 * switch.
 */
#include "views/config/config_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <any>

#include "actions/controller_secret.h"
#include "l10n/app_localizations.h"
#include "models/input_checks.h"
#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "views/config/port_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/editor/map_input_page.h"
#include "widgets/list/sections.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// uaItem offers both by index, after an entry without a value, so a further string here needs an
// entry there too.
const QString kUaOptions[] = {QStringLiteral("vivod-ivodo/v2.4.2"),
                              QStringLiteral("ClashforWindows/0.19.23")};

SettingRow* logLevelItem() {
    auto* row = new SettingRow(QStringLiteral("LogLevelItem"));
    row->bind(
        patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.logLevel; }),
        [](LogLevel level) {
            // The options are optionals because the delegate reports its result as one. No empty
            // entry is added, so a result without a value can only mean that nothing was chosen;
            // uaItem, which does offer an empty entry, has to tell the two apart by the dismissed
            // flag.
            QList<std::optional<LogLevel>> options;
            for (LogLevel each : enumValues<LogLevel>())
                options.append(each);
            return new ListItem(
                rowProps({QStringLiteral("info_outline"), keyText(&AppLocalizations::logLevel),
                          [level] { return enumName(level); }}),
                OptionsDelegate<LogLevel>{.title = textOf(&AppLocalizations::logLevel),
                                          .options = options,
                                          .value = level,
                                          .textBuilder =
                                              [](const std::optional<LogLevel>& v) {
                                                  // The empty text only completes the signature, since
                                                  // every option in the list holds a level.
                                                  return v ? enumName(*v) : QString();
                                              },
                                          .onChanged =
                                              [](std::optional<LogLevel> value, bool) {
                                                  // No level: closed without a choice.
                                                  if (!value)
                                                      return;
                                                  // The change reads value by reference, so it has to
                                                  // run before this handler returns. The same holds
                                                  // for the other handlers below that capture by
                                                  // reference.
                                                  updateSetting(patchClashConfigProvider,
                                                                [&](PatchClashConfig& c) {
                                                                    c.logLevel = *value;
                                                                });
                                              }});
        });
    return row;
}

SettingRow* uaItem() {
    auto* row = new SettingRow(QStringLiteral("UaItem"));
    row->bind(patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.globalUa; }),
              [](const std::optional<QString>& ua) {
                  // One function words both the row's text and the options, so the current choice
                  // reads the same in both places. The row's closure takes copies of it and of ua,
                  // because both locals end with this builder.
                  const std::function<QString(const std::optional<QString>&)> uaText =
                      [](const std::optional<QString>& v) {
                          // No stored value means the default user agent, shown by its translated
                          // name.
                          return v ? *v : textOf(&AppLocalizations::defaultText);
                      };
                  return new ListItem(
                      rowProps({QStringLiteral("computer"), fixedText(QStringLiteral("UA")),
                                [ua, uaText] { return uaText(ua); }}),
                      OptionsDelegate<QString>{
                          .title = QStringLiteral("UA"),
                          .options = {std::nullopt, kUaOptions[0], kUaOptions[1]},
                          .value = ua,
                          .textBuilder = uaText,
                          .onChanged = [](std::optional<QString> value, bool dismissed) {
                              // The flag has to be tested rather than the value: picking the first
                              // option also yields no value, and that is a real choice. Without
                              // this test, closing the dialog would clear a stored user agent such
                              // as kUaOptions[1].
                              if (dismissed)
                                  return;
                              // Stores the optional as it is, so the default entry clears
                              // globalUa.
                              updateSetting(patchClashConfigProvider,
                                            [&](PatchClashConfig& c) { c.globalUa = value; });
                          }});
              });
    return row;
}

// Turns the result of checkInteger into a message, or into no value when the text may be stored. A
// text without a problem is mapped to portConflict, which has no case here and so ends in the
// default branch. That branch accepts whatever reaches it, so a new kind of problem from
// checkInteger needs a case of its own or it would pass unnoticed.
std::optional<QString> intervalCheck(const QString& text) {
    const AppLocalizations texts;
    switch (checkInteger(text).value_or(InputProblem::portConflict)) {
        case InputProblem::empty:
            return texts.emptyTip(texts.interval());
        case InputProblem::notNumber:
            return texts.numberTip(texts.interval());
        default:
            return std::nullopt;
    }
}

// Works like intervalCheck, with portConflict again standing for no problem. An empty text gets
// its own message, so the URL cannot be cleared through the dialog, only replaced or reset.
std::optional<QString> testUrlCheck(const QString& text) {
    const AppLocalizations texts;
    switch (checkUrl(text).value_or(InputProblem::portConflict)) {
        case InputProblem::empty:
            return texts.emptyTip(texts.testUrl());
        case InputProblem::notUrl:
            return texts.urlTip(texts.testUrl());
        default:
            return std::nullopt;
    }
}

// The number is shown with its unit in the row, but edited as bare digits with the unit as a
// suffix, so the text that comes back can be parsed. The reset value is written out as text here.
SettingRow* keepAliveIntervalItem() {
    auto* row = new SettingRow(QStringLiteral("KeepAliveIntervalItem"));
    row->bind(patchClashConfigProvider.select(
                  [](const PatchClashConfig& c) { return c.keepAliveInterval; }),
              [](qint64 interval) {
                  return new ListItem(
                      rowProps({QStringLiteral("timer"),
                                keyText(&AppLocalizations::keepAliveIntervalDesc),
                                [interval] {
                                    // The two calls fill the markers in turn: an interval of 30
                                    // first gives "30 %2", then the translated word for seconds
                                    // takes the place of %2.
                                    return QStringLiteral("%1 %2").arg(interval).arg(
                                        textOf(&AppLocalizations::seconds));
                                }}),
                      InputDelegate{.title = textOf(&AppLocalizations::keepAliveIntervalDesc),
                                    .value = QString::number(interval),
                                    .suffix = textOf(&AppLocalizations::seconds),
                                    .onChanged =
                                        [](std::optional<QString> text) {
                                            // Closing without a text and a text that does not
                                            // parse end up as the same missing value.
                                            const std::optional<qint64> value =
                                                text ? parseInteger(*text) : std::nullopt;
                                            // Also guards the dereference below, so the handler
                                            // does not depend on the validator having run.
                                            if (!value)
                                                return;
                                            updateSetting(patchClashConfigProvider,
                                                          [&](PatchClashConfig& c) {
                                                              c.keepAliveInterval = *value;
                                                          });
                                        },
                                    .validator = intervalCheck,
                                    .resetValue = QStringLiteral("30")});
              });
    return row;
}

// Unlike its neighbours this row reads and writes the application settings, not the core's
// overrides. Its reset value comes from a default-constructed AppSettingProps, so it follows that
// default when it changes.
SettingRow* testUrlItem() {
    auto* row = new SettingRow(QStringLiteral("TestUrlItem"));
    row->bind(appSettingProvider.select([](const AppSettingProps& p) { return p.testUrl; }),
              [](const QString& url) {
                  return new ListItem(
                      rowProps({QStringLiteral("timeline"), keyText(&AppLocalizations::testUrl),
                                [url] { return url; }}),
                      InputDelegate{.title = textOf(&AppLocalizations::testUrl),
                                    .value = url,
                                    .onChanged =
                                        [](std::optional<QString> text) {
                                            // No text means the dialog was left without one, so
                                            // the stored URL stays. An empty text would be a value
                                            // and get past this line; testUrlCheck is what turns
                                            // it down.
                                            if (!text)
                                                return;
                                            updateSetting(
                                                appSettingProvider,
                                                [&](AppSettingProps& p) { p.testUrl = *text; });
                                        },
                                    .validator = testUrlCheck,
                                    .resetValue = AppSettingProps{}.testUrl});
              });
    return row;
}

// Shows the mixed port alone, although the dialog behind it edits five ports. A change to one of
// the other four therefore leaves this row's text as it is.
SettingRow* portItem() {
    auto* row = new SettingRow(QStringLiteral("PortItem"));
    row->bind(
        patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.mixedPort; }),
        [](qint64 port) {
            ListItemProps props =
                rowProps({QStringLiteral("adjust"), keyText(&AppLocalizations::port),
                          [port] { return QString::number(port); }});
            // The tap handler is set directly instead of through a delegate, because the dialog
            // writes its own result and there is nothing to hand back to the row.
            props.onTap = [] { detach(handleShowPortDialog(), QStringLiteral("port dialog")); };
            return new ListItem(props);
        });
    return row;
}

// Opens a page on a copy of the map and stores what the page returns as a whole. Entries missing
// from the result are gone from the setting too, since nothing is merged.
SettingRow* hostsItem() {
    auto* row = new SettingRow(QStringLiteral("HostsItem"));
    row->bind(
        patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.hosts; }),
        [](const OrderedTextMap& hosts) {
            return new ListItem(
                rowProps({QStringLiteral("list"), fixedText(QStringLiteral("Hosts")),
                          keyText(&AppLocalizations::hostsDesc)}),
                OpenDelegate{.page =
                                 [hosts] {
                                     return new MapInputPage(QStringLiteral("Hosts"), hosts,
                                                             globalState().container());
                                 },
                             .onResult =
                                 [](std::optional<std::any> result) {
                                     // The page was left without a result, so the stored hosts
                                     // stay.
                                     if (!result)
                                         return;
                                     // The pointer form of any_cast gives null on a type mismatch
                                     // where the reference form would throw. The match is exact:
                                     // the page has to return an OrderedTextMap itself, and any
                                     // other type would change nothing.
                                     const auto* map = std::any_cast<OrderedTextMap>(&*result);
                                     if (!map)
                                         return;
                                     updateSetting(patchClashConfigProvider,
                                                   [&](PatchClashConfig& c) { c.hosts = *map; });
                                 }});
        });
    return row;
}

// Offered while the control interface is open: the secret a client of it needs.
SettingRow* copySecretItem() {
    // The selector boils the controller state down to a bool, so the builder depends on whether
    // the interface is open and on nothing else in the record.
    auto* row = new SettingRow(QStringLiteral("CopySecretItem"));
    row->bind(patchClashConfigProvider.select([](const PatchClashConfig& c) {
        return c.externalController == ExternalControllerStatus::open;
    }),
              [row](bool open) {
                  // Hides the SettingRow itself, not just the item in it, so a closed interface
                  // leaves no empty row behind.
                  row->setVisible(open);
                  ListItemProps props =
                      rowProps({QStringLiteral("key"), keyText(&AppLocalizations::copySecret), {}});
                  props.onTap = [] { detach(handleCopySecret(), QStringLiteral("copy secret")); };
                  return new ListItem(props);
              });
    return row;
}

}  // namespace

// The inner coroutine runs under safeRun, which deals with its failure. The lambda captures
// nothing, so its coroutine does not depend on a closure object that may end before it does.
QCoro::Task<> handleCopySecret() {
    auto copying = globalState().safeRun([]() -> QCoro::Task<> {
        auto reading = controllerSecret();
        // If reading the secret throws, the coroutine leaves here: the clipboard keeps its content
        // and no success is announced.
        const QString secret = co_await std::move(reading);
        // Copied before the notice, so the message is shown only once the text is in place.
        QGuiApplication::clipboard()->setText(secret);
        globalState().showNotifier(textOf(&AppLocalizations::copySuccess));
    });
    co_await std::move(copying);
}

// The dialog yields no result worth reading, hence Unit: PortDialog stores the ports itself before
// it closes.
QCoro::Task<> handleShowPortDialog() {
    auto shown = showCommonDialog<Unit>([] { return new PortDialog; });
    co_await std::move(shown);
}

// Creates new rows on every call, without a parent, so the caller has to put them into a layout or
// delete them.
QList<QWidget*> generalItems() {
    using C = PatchClashConfig;
    // The order of this list is the order on the page. Each switchRow takes a getter and a setter,
    // which must name the same field, or the switch would show one setting and change another. The
    // system DNS switch has to pair networkSettingProvider with NetworkProps; the other switches
    // use the alias C.
    return {
        logLevelItem(),
        uaItem(),
        keepAliveIntervalItem(),
        testUrlItem(),
        portItem(),
        hostsItem(),
        switchRow(
            QStringLiteral("Ipv6Item"),
            {QStringLiteral("water"), fixedText(QStringLiteral("IPv6")),
             keyText(&AppLocalizations::ipv6Desc)},
            patchClashConfigProvider, [](const C& c) { return c.ipv6; },
            [](C& c, bool on) { c.ipv6 = on; }),
        switchRow(
            QStringLiteral("AllowLanItem"),
            {QStringLiteral("device_hub"), keyText(&AppLocalizations::allowLan),
             keyText(&AppLocalizations::allowLanDesc)},
            patchClashConfigProvider, [](const C& c) { return c.allowLan; },
            [](C& c, bool on) { c.allowLan = on; }),
        switchRow(
            QStringLiteral("UnifiedDelayItem"),
            {QStringLiteral("compress"), keyText(&AppLocalizations::unifiedDelay),
             keyText(&AppLocalizations::unifiedDelayDesc)},
            patchClashConfigProvider, [](const C& c) { return c.unifiedDelay; },
            [](C& c, bool on) { c.unifiedDelay = on; }),
        switchRow(
            QStringLiteral("AppendSystemDNSItem"),
            {QStringLiteral("dns"), keyText(&AppLocalizations::appendSystemDns),
             keyText(&AppLocalizations::appendSystemDnsTip)},
            networkSettingProvider, [](const NetworkProps& p) { return p.appendSystemDns; },
            [](NetworkProps& p, bool on) { p.appendSystemDns = on; }),
        switchRow(
            QStringLiteral("FindProcessItem"),
            {QStringLiteral("polymer"), keyText(&AppLocalizations::findProcessMode),
             keyText(&AppLocalizations::findProcessModeDesc)},
            patchClashConfigProvider,
            [](const C& c) { return c.findProcessMode == FindProcessMode::always; },
            [](C& c, bool on) {
                // Two modes are mapped onto one switch. The getter counts only always as on, so
                // whatever else is stored shows as off, and the switch itself writes nothing but
                // always or off.
                c.findProcessMode = on ? FindProcessMode::always : FindProcessMode::off;
            }),
        switchRow(
            QStringLiteral("TcpConcurrentItem"),
            {QStringLiteral("double_arrow"), keyText(&AppLocalizations::tcpConcurrent),
             keyText(&AppLocalizations::tcpConcurrentDesc)},
            patchClashConfigProvider, [](const C& c) { return c.tcpConcurrent; },
            [](C& c, bool on) { c.tcpConcurrent = on; }),
        switchRow(
            QStringLiteral("GeodataLoaderItem"),
            {QStringLiteral("memory"), keyText(&AppLocalizations::geodataLoader),
             keyText(&AppLocalizations::geodataLoaderDesc)},
            patchClashConfigProvider,
            [](const C& c) { return c.geodataLoader == GeodataLoader::memconservative; },
            [](C& c, bool on) {
                // The same mapping as for the process mode: memconservative is on, and switching
                // off writes standard.
                c.geodataLoader = on ? GeodataLoader::memconservative : GeodataLoader::standard;
            }),
        switchRow(
            QStringLiteral("ExternalControllerItem"),
            {QStringLiteral("api"), keyText(&AppLocalizations::externalController),
             keyText(&AppLocalizations::externalControllerDesc)},
            patchClashConfigProvider,
            [](const C& c) { return c.externalController == ExternalControllerStatus::open; },
            [](C& c, bool on) {
                // copySecretItem selects this same field, so opening the interface here is also
                // what brings up the row for its secret.
                c.externalController =
                    on ? ExternalControllerStatus::open : ExternalControllerStatus::close;
            }),
        copySecretItem(),
    };
}

// The view holds no settings itself. The rows read and write through the providers, so it can be
// dropped and built again without losing anything.
ConfigView::ConfigView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfigView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BaseScaffold scaffold{.title = textOf(&AppLocalizations::basicConfig),
                          .body = settingsListView(generateSection(generalItems(), true))};
    // The scaffold becomes a child of this view here and is deleted with it, rows included.
    layout->addWidget(scaffold.build());
}

}  // namespace ostrune

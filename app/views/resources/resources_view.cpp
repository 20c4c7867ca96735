/*
 * Shows geo-data files as tiles on which the user can change a download address or have the core
 * fetch the file again. A tile watches its own address in the clash configuration, and an edit is
 * written there and comes back through that watch. For a download the configuration is applied
 * first if a profile is selected, then the core is asked for the file, and the tile is rebuilt to
 * read the new size and age. The tile can go while a dialog or download is pending, so the
 * coroutines hold it through a QPointer and test it before use.
 */
#include "views/resources/resources_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/app_path.h"
#include "common/string_extension.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "models/file_info.h"
#include "models/geo_x_url.h"
#include "models/update_geo_data_params.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "views/common/age_text.h"
#include "views/common/setting_rows.h"
#include "views/resources/update_geo_url_form_dialog.h"
#include "widgets/card/common_chip.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"
#include "widgets/material/circular_progress.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// The application's container rather than one reached through a widget, so a download can go on
// using it after its tile is gone.
rx::Container& container() {
    return globalState().container();
}

// Goes through the JSON form so that a field can be picked by its name at run time: the key "mmdb"
// gives the address stored under "mmdb". A missing field, or one that is not a string, gives none,
// and the tile then shows its label alone.
std::optional<QString> urlOf(const GeoXUrl& urls, const QString& key) {
    const Json json = urls.toJson();
    const Json::const_iterator found = json.find(key.toStdString());
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The file's size and age, read now; none when it cannot be read.
std::optional<QString> fileLineOf(const QString& fileName) {
    QString home;
    try {
        home = appPath().homeDirPath();
    } catch (const std::exception&) {
        // No home yet: nothing to read.
        return std::nullopt;
    }
    const QFileInfo file(home + QLatin1Char('/') + fileName);
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;
    return FileInfoExt::getDesc(
        FileInfo{.size = file.size(), .lastModified = file.lastModified()},
        [](const QString& key, qint64 count) { return ageText(key, count); });
}

// The address in the body text made lighter, after the theme around it.
class LightText final : public QLabel {
public:
    explicit LightText(const QString& text) : QLabel(text) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

protected:
    // Styled when shown, because the theme is looked up from the widget and the label has no
    // parent yet in its constructor. The style starts from the theme's bodyMedium on each show,
    // not from the current font, so repeated shows do not lighten the text further.
    void showEvent(QShowEvent* event) override {
        QLabel::showEvent(event);
        const AppTheme& theme = AppTheme::of(this);
        TextStyle style = theme.textTheme.bodyMedium;
        // The colour is dereferenced below, so a text theme without one gets the onSurface colour
        // here.
        if (!style.color)
            style.color = QColor::fromRgba(theme.colorScheme.roles.onSurface);
        style = TextStyleExtension::toLight(style);
        setFont(style.toFont());
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, *style.color);
        setPalette(colours);
    }
};

}  // namespace

// The list is built on the first call and lives until exit, so the reference can be kept. The key
// has to match a field name in the JSON of GeoXUrl. The file name serves twice: it is looked up
// under the home directory and sent to the core as geoName, while the label goes along as geoType.
// For MMDB that means the address under "mmdb", the file GEOIP.metadb and the type "MMDB".
const QList<GeoItem>& geoItems() {
    static const QList<GeoItem> items{
        {QStringLiteral("GEOIP"), QStringLiteral("geoip"), QStringLiteral("GEOIP.dat")},
        {QStringLiteral("GEOSITE"), QStringLiteral("geosite"), QStringLiteral("GEOSITE.dat")},
        {QStringLiteral("MMDB"), QStringLiteral("mmdb"), QStringLiteral("GEOIP.metadb")},
        {QStringLiteral("ASN"), QStringLiteral("asn"), QStringLiteral("ASN.mmdb")},
    };
    return items;
}

GeoDataListItem::GeoDataListItem(GeoItem item, QWidget* parent)
    : QWidget(parent), _geoItem(std::move(item)) {
    setObjectName(QStringLiteral("GeoDataListItem_") + _geoItem.label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString key = _geoItem.key;
    // The constructor builds no content itself; this callback does. The key is captured by value,
    // so the selector does not depend on the tile.
    rx::watch(this, container(), patchClashConfigProvider.select([key](const PatchClashConfig& c) {
        return urlOf(c.geoXUrl, key);
    }),
              [this](const std::optional<QString>& url) {
                  _url = url;
                  rebuild();
              });
}

// Replaces the whole content instead of updating its parts. It depends on _url, _updating and the
// file on disk, so it has to run after a change to one of them.
void GeoDataListItem::rebuild() {
    if (_content) {
        // Hidden at once, since deletion waits for the event loop and the old tile would otherwise
        // show beside the new one. It cannot be deleted directly, because a press on a chip inside
        // it may have led to this call.
        _content->hide();
        _content->deleteLater();
    }
    // Cleared before the new parts are made, so the accessors do not return widgets about to be
    // deleted when this build makes no replacement.
    _fileLine = nullptr;
    _edit = nullptr;
    _sync = nullptr;

    QWidget* subtitle = nullptr;
    if (_url) {
        const AppLocalizations texts;
        subtitle = new QWidget;
        auto* column = new QVBoxLayout(subtitle);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // One empty line when the file cannot be read.
        _fileLine = rowText(fileLineOf(_geoItem.fileName).value_or(QStringLiteral(" ")));
        _fileLine->setObjectName(QStringLiteral("geoFileLine"));
        column->addWidget(_fileLine);
        auto* address = new LightText(*_url);
        address->setObjectName(QStringLiteral("geoUrl"));
        column->addWidget(address);

        auto* chips = new QHBoxLayout;
        chips->setContentsMargins(0, 4, 0, 0);
        chips->setSpacing(8);
        // The chip callbacks hold the tile weakly and start the coroutine detached, since a click
        // handler cannot wait for it.
        QPointer<GeoDataListItem> self(this);
        _edit = new CommonChip(
            texts.edit(),
            [self] {
                if (self)
                    detach(self->_updateUrl(), QStringLiteral("GeoDataListItem._updateUrl"));
            },
            ChipType::action, QStringLiteral("edit"));
        _edit->setObjectName(QStringLiteral("geoEdit"));
        chips->addWidget(_edit);
        // During a download the spinner takes the place of the sync chip, so a second download
        // cannot be started from this tile. syncChip() is null meanwhile, but the address can
        // still be edited.
        if (_updating) {
            auto* spinner = new CircularProgress;
            spinner->setObjectName(QStringLiteral("geoSyncing"));
            spinner->setDiameter(20);
            spinner->setStrokeWidth(2);
            chips->addWidget(spinner);
        } else {
            _sync = new CommonChip(
                texts.sync(),
                [self] {
                    if (self)
                        detach(self->_handleUpdateGeoDataItem(),
                               QStringLiteral("GeoDataListItem._handleUpdateGeoDataItem"));
                },
                ChipType::action, QStringLiteral("sync"));
            _sync->setObjectName(QStringLiteral("geoSync"));
            chips->addWidget(_sync);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    auto* tile =
        new ListItem(ListItemProps{.title = rowText(_geoItem.label), .subtitle = subtitle});
    layout()->addWidget(tile);
    _content = tile;
}

// Asks for a new address and stores it if it passes the check. The tile is not rebuilt here; the
// watch set up in the constructor does that once the configuration changes.
QCoro::Task<> GeoDataListItem::_updateUrl() {
    QPointer<GeoDataListItem> self(this);
    const GeoItem item = _geoItem;
    const QString current = _url.value_or(QString());
    // A default-constructed GeoXUrl carries the default addresses, so the Reset value comes from
    // the model and is not repeated here.
    const std::optional<QString> defaultValue = urlOf(GeoXUrl{}, item.key);
    auto asking = showCommonDialog<QString>([item, current, defaultValue] {
        return new UpdateGeoUrlFormDialog(item.label, current, defaultValue);
    });
    const std::optional<QString> text = co_await std::move(asking);
    // A dismissal, an unchanged text and a tile that went away meanwhile all end here without a
    // write.
    if (!text || *text == current || !self)
        co_return;
    const auto refuse = [&item](const QString& why) {
        // The strings are passed as parameters, not captured: a coroutine's parameters are kept in
        // its frame, while the captures would die with this temporary lambda, possibly before the
        // message is closed.
        detach(
            [](QString message, QString title) -> QCoro::Task<> {
                auto shown =
                    globalState().showMessage(styledText(message), MessageOptions{.title = title});
                co_await std::move(shown);
            }(why, item.label),
            QStringLiteral("geo url refusal"));
    };
    if (!StringExtension::isUrl(*text)) {
        refuse(QStringLiteral("Invalid url"));
        co_return;
    }
    try {
        updateSetting(patchClashConfigProvider, [&](PatchClashConfig& config) {
            // One field is replaced by name in the JSON form and the object is read back, so the
            // other addresses keep their values. An exception on the way is reported to the user
            // like an invalid address.
            Json keyed = config.geoXUrl.toJson();
            keyed[item.key.toStdString()] = text->toStdString();
            config.geoXUrl = GeoXUrl::fromJson(keyed);
        });
    } catch (const std::exception& failure) {
        refuse(QString::fromUtf8(failure.what()));
    }
}

// Runs the download through safeRun, which gets the work and the callbacks that switch the
// spinner. The item is copied so that the work needs nothing from the tile.
QCoro::Task<> GeoDataListItem::_handleUpdateGeoDataItem() {
    QPointer<GeoDataListItem> self(this);
    const GeoItem item = _geoItem;
    auto running = globalState().safeRun(
        [self, item]() -> QCoro::Task<> {
            rx::Container& c = container();
            // A changed address reaches the core only through an apply; an unchanged one makes
            // this apply do nothing.
            if (c.read(currentProfileIdProvider)) {
                auto applying =
                    c.read(setupActionProvider.notifier())->applyProfileChecked(false, true);
                co_await std::move(applying);
            }
            auto updating = c.read(coreControllerProvider)
                                ->updateGeoData(UpdateGeoDataParams{.geoType = item.label,
                                                                    .geoName = item.fileName});
            // No value means success. A failure text is thrown so that it reaches safeRun as an
            // error.
            const std::optional<QString> failure = co_await std::move(updating);
            // The core's own text is the message.
            if (failure)
                throw std::runtime_error(failure->toStdString());
        },
        RunOptions{.onStart =
                       [self] {
                           if (self) {
                               self->_updating = true;
                               self->rebuild();
                           }
                       },
                   .onEnd =
                       [self] {
                           // Clears the flag without a rebuild; that follows once safeRun has
                           // finished.
                           if (self)
                               self->_updating = false;
                       },
                   .silence = false});
    co_await std::move(running);
    // Brings back the sync chip and reads the file's size and age again. The watch would not do
    // this, as a download leaves the address unchanged.
    if (self)
        self->rebuild();
}

ResourcesView::ResourcesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ResourcesView"));
    QList<QWidget*> rows;
    for (const GeoItem& item : geoItems())
        rows.append(new GeoDataListItem(item));
    CommonScaffold scaffold;
    scaffold.title = textOf(&AppLocalizations::resources);
    scaffold.body = settingsListView(generateSection(rows, true));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonScaffoldState(std::move(scaffold)));
}

}  // namespace ostrune

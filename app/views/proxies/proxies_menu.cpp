/*
 * Builds the popup menu of the proxies page and opens the sheets its entries lead to. The button's
 * click opens the popup, whose factory asks hasProviders and builds a fresh list of entries. An
 * entry then opens its sheet from the menu box, held through a guarded pointer because the box can
 * be gone when the entry is pressed. Both sheets run as detached coroutines, so nothing here waits
 * for them to close.
 */
#include "views/proxies/proxies_menu.h"

#include <QPointer>

#include "actions/global_state.h"
#include "common/async.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "views/proxies/providers_view.h"
#include "views/proxies/proxies_setting.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

// Falls back in two steps: the texts found from the widget, then the current ones. With neither,
// the key itself is shown, so a label is never blank for lack of texts.
QString menuText(const QWidget* context, const char* key) {
    const AppLocalizations* texts = context ? AppLocalizations::maybeOf(context) : nullptr;
    if (!texts)
        texts = AppLocalizations::current();
    return texts ? texts->byKey(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

}  // namespace

void showProxiesSetting(QWidget* context) {
    auto builder = [](QWidget* at) -> QWidget* {
        return new AdaptiveSheetScaffold(new ProxiesSetting, menuText(at, "settings"), false, {});
    };
    // The lambda captures nothing and takes the sheet as a parameter, because a parameter lives in
    // the coroutine's frame across the wait, while a capture would die with this temporary lambda.
    detach([](PopResult<Unit> sheet) -> QCoro::Task<> { co_await std::move(sheet); }(
                                         showSheet<Unit>(builder, context)),
           QStringLiteral("proxiesSettingSheet"));
}

void showProviders(QWidget* context) {
    auto builder = [](QWidget*) -> QWidget* { return buildProvidersView(); };
    detach([](PopResult<Unit> sheet) -> QCoro::Task<> { co_await std::move(sheet); }(
                                         showExtend<Unit>(context, builder)),
           QStringLiteral("providersSheet"));
}

QList<PopupMenuItemData> proxiesMenuItems(QWidget* context, bool hasProviders) {
    QPointer<QWidget> at(context);
    QList<PopupMenuItemData> items;
    PopupMenuItemData settings;
    settings.label = menuText(context, "settings");
    settings.icon = IconData{QStringLiteral("tune")};
    settings.onPressed = [at] {
        if (at)
            showProxiesSetting(at);
    };
    items << settings;
    if (hasProviders) {
        PopupMenuItemData providers;
        providers.label = menuText(context, "providers");
        providers.icon = IconData{QStringLiteral("poll")};
        providers.onPressed = [at] {
            if (at)
                showProviders(at);
        };
        items << providers;
    }
    return items;
}

CommonPopupBox* buildProxiesMenu(std::function<bool()> hasProviders) {
    // The entries open their sheets from the box, which exists only once it is made.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* box = new CommonPopupBox(
        [](CommonPopupBox::OpenCallback open) {
            auto* button = new IconButton(IconButtonKind::standard, QStringLiteral("more_vert"));
            button->setObjectName(QStringLiteral("proxiesMenu"));
            QObject::connect(button, &QAbstractButton::clicked, button, [open = std::move(open)] {
                // Read at each click, so a window that has changed layout since the menu was built
                // gets the right offset.
                const bool mobile = globalState().container().read(isMobileViewProvider);
                open(QPointF(0, mobile ? 0 : 20));
            });
            return button;
        },
        [holder, hasProviders = std::move(hasProviders)]() -> QWidget* {
            // An empty hasProviders counts as no providers; calling an empty std::function would
            // throw.
            return new CommonPopupMenu(
                proxiesMenuItems(holder->data(), hasProviders && hasProviders()));
        });
    *holder = box;
    return box;
}

}  // namespace ostrune

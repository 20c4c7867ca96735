#include "views/proxies/proxies_view.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/proxies/delay_test_button.h"
#include "views/proxies/proxies_tab_view.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

ProxiesView::ProxiesView(QWidget* parent) : QWidget(parent) {
    // The list layout is not offered yet: both settings show the tabs.
    _tabView = new ProxiesTabView;
    QPointer<ProxiesTabView> tabs(_tabView);
    _fab = new DelayTestButton([tabs]() -> QCoro::Task<> {
        if (!tabs)
            co_return;
        auto testing = tabs->delayTestCurrentGroup();
        co_await std::move(testing);
    });
    _locate = new IconButton(IconButtonKind::standard, QStringLiteral("gps_fixed"));
    _locate->setObjectName(QStringLiteral("proxiesLocate"));
    connect(_locate, &IconButton::clicked, this, [tabs] {
        if (tabs)
            tabs->scrollToGroupSelected();
    });

    const AppLocalizations* texts = AppLocalizations::current();
    CommonScaffold view;
    view.title = texts ? texts->byKey(QStringLiteral("proxies")) : QStringLiteral("Proxies");
    view.body = _tabView;
    view.actions = {_locate};
    view.floatingActionButton = _fab;
    AppBarSearchState search;
    QPointer<ProxiesView> self(this);
    search.onSearch = [self](const QString& text) {
        if (self)
            self->_onSearch(text);
    };
    search.autoAddSearch = true;
    view.searchState = search;
    view.resizeToAvoidBottomInset = false;
    rx::Container& container = globalState().container();
    view.isLoading = _loading = container.read(loadingProvider(LoadingTag::proxies));
    _scaffold = new CommonScaffoldState(std::move(view), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    rx::watch(this, container, providersProvider, [this](const QList<ExternalProvider>& list) {
        if (_hasProviders != !list.isEmpty()) {
            _hasProviders = !list.isEmpty();
            rebuild();
        }
    });
    rx::watch(this, container, proxiesStyleSettingProvider, [this](const ProxiesStyleProps& p) {
        if (_isTab != (p.type == ProxiesType::tab)) {
            _isTab = p.type == ProxiesType::tab;
            rebuild();
        }
    });
    rx::listen(this, container, currentPageLabelProvider,
               [this](const std::optional<PageLabel>& previous, const PageLabel& next) {
                   const bool was = previous == PageLabel::proxies;
                   // Leaving the page ends the search, which clears the query.
                   if (was && next != PageLabel::proxies)
                       _scaffold->handleExitSearching();
               });
    rx::watch(this, container, loadingProvider(LoadingTag::proxies), [this](const bool& loading) {
        if (_loading != loading) {
            _loading = loading;
            rebuild();
        }
    });
}

ProxiesTabView* ProxiesView::tabView() const {
    return _tabView;
}

DelayTestButton* ProxiesView::delayTestButton() const {
    return _fab;
}

IconButton* ProxiesView::locateButton() const {
    return _locate;
}

void ProxiesView::_onSearch(const QString& text) {
    globalState().container().read(queryProvider(QueryTag::proxies).notifier())->set(text);
}

void ProxiesView::rebuild() {
    CommonScaffold view = _scaffold->view();
    view.isLoading = _loading;
    _scaffold->rebuild(std::move(view));
}

}  // namespace ostrune

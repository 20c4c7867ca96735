#pragma once

// The proxies page's benchmarks: 10,000 nodes in 300 groups, with the "GLOBAL" group the core
// adds in global mode (every node and every group), in a themed window of 1280 x 800, and the
// bare Qt widgets they are measured against.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"

namespace ostrune::bench {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kGroups = 300;
constexpr int kNodes = 10000;

inline QList<Group> benchGroups(bool withGlobal) {
    QList<Group> groups;
    Group global;
    global.name = QStringLiteral("GLOBAL");
    global.type = GroupType::Selector;
    for (int g = 0; g < kGroups; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.type = GroupType::Selector;
        for (int p = g * kNodes / kGroups; p < (g + 1) * kNodes / kGroups; ++p) {
            group.all.append(Proxy{QStringLiteral("Node %1").arg(p), QStringLiteral("Shadowsocks"),
                                   std::nullopt});
        }
        group.now = group.all.first().name;
        groups.append(group);
        global.all.append(Proxy{group.name, QStringLiteral("Selector"), group.now});
    }
    for (int p = 0; p < kNodes; ++p) {
        global.all.append(
            Proxy{QStringLiteral("Node %1").arg(p), QStringLiteral("Shadowsocks"), std::nullopt});
    }
    if (withGlobal)
        groups.prepend(global);
    return groups;
}

inline QStringList namesOf(const Group& group) {
    QStringList names;
    for (const Proxy& proxy : group.all)
        names << proxy.name;
    return names;
}

// The state of the page's window: the groups of the mode, the window's size, no core.
inline std::unique_ptr<rx::Container> benchContainer(Mode mode) {
    PatchClashConfig patch;
    patch.mode = mode;
    auto container = std::make_unique<rx::Container>(std::vector<rx::Override>{
        patchClashConfigProvider.overrideWithState(patch),
        groupsProvider.overrideWithState(benchGroups(mode == Mode::global)),
        viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))});
    globalState().setContainer(container.get());
    return container;
}

struct BenchWindow {
    QWidget window;
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    BenchWindow() {
        window.resize(kWidth, kHeight);
        // What no widget paints stays white rather than whatever the memory held.
        target.fill(Qt::white);
        AppTheme::provideScope(
            &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                                DynamicSchemeVariant::tonalSpot)));
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void render() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

// The bare Qt page: a tab bar of the group names over an icon-mode list of one group's names.
struct BareProxiesPage {
    QWidget* root;
    QTabBar* tabs;
    QListView* list;
    QStringListModel* model;

    BareProxiesPage(QWidget* parent, const QList<Group>& groups, int shown) {
        root = new QWidget(parent);
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        tabs = new QTabBar(root);
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        for (const Group& group : groups)
            tabs->addTab(group.name);
        list = new QListView(root);
        list->setViewMode(QListView::IconMode);
        list->setUniformItemSizes(true);
        list->setResizeMode(QListView::Adjust);
        list->setGridSize(QSize(300, 112));
        model = new QStringListModel(namesOf(groups[shown]), list);
        list->setModel(model);
        column->addWidget(tabs);
        column->addWidget(list, 1);
        parent->layout()->addWidget(root);
    }
};

inline void startBenchApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace ostrune::bench

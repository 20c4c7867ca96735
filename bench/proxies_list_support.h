#pragma once

// The proxies list benchmarks: 300 groups of 40 members, all unfolded, in the 1280 x 800 window
// of the tab benchmarks, and the bare QListView of as many uniform rows they are measured
// against.

#include <QListView>
#include <QStringListModel>

#include "models/proxies_list_state.h"
#include "providers/proxies_view.h"
#include "proxies_tab_support.h"

namespace ostrune::bench {

constexpr int kListGroups = 300;
constexpr int kListMembers = 40;
constexpr int kListColumns = 5;

inline ProxiesListState listBenchState() {
    ProxiesListState state;
    state.columns = kListColumns;
    state.proxyCardType = ProxyCardType::expand;
    for (int g = 0; g < kListGroups; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.type = GroupType::Selector;
        for (int m = 0; m < kListMembers; ++m) {
            group.all.append(Proxy{QStringLiteral("Node %1").arg(g * kListMembers + m),
                                   QStringLiteral("Shadowsocks"), std::nullopt});
        }
        group.now = group.all.first().name;
        state.currentUnfoldSet.insert(group.name);
        state.groups.append(group);
    }
    return state;
}

inline std::unique_ptr<rx::Container> listBenchContainer(const ProxiesListState& state) {
    auto container = std::make_unique<rx::Container>(
        std::vector<rx::Override>{proxiesListStateProvider.overrideWithValue(state),
                                  viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))});
    globalState().setContainer(container.get());
    return container;
}

// One text row per header and per row of cards, of uniform height.
inline QStringList bareListRows(const ProxiesListState& state) {
    QStringList rows;
    for (const Group& group : state.groups) {
        rows << group.name;
        for (qsizetype first = 0; first < group.all.size(); first += kListColumns)
            rows << group.all[first].name;
    }
    return rows;
}

inline QListView* bareList(QWidget* parent, const QStringList& rows) {
    auto* list = new QListView(parent);
    list->setUniformItemSizes(true);
    list->setModel(new QStringListModel(rows, list));
    parent->layout()->addWidget(list);
    return list;
}

}  // namespace ostrune::bench

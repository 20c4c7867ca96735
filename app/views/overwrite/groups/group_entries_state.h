#pragma once

// What the group's entry pages share: the pending sets in itemsProvider, the change of the
// edited group, and the push that commits what a page still holds once it is left.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "common/async.h"
#include "models/proxy_group.h"
#include "providers/custom_overwrite.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"

namespace ostrune::group_entries {

inline QList<QString> groupEntriesNames(const QList<QVariant>& items) {
    QList<QString> names;
    names.reserve(items.size());
    for (const QVariant& item : items)
        names.append(item.toString());
    return names;
}

inline QList<QString> groupEntriesPendingOf(rx::Container& container, const QString& key) {
    return groupEntriesNames(container.read(itemsProvider(key)));
}

inline void groupEntriesSetPending(rx::Container& container, const QString& key,
                                   const QList<QString>& names) {
    QList<QVariant> items;
    items.reserve(names.size());
    for (const QString& name : names)
        items.append(name);
    container.read(itemsProvider(key).notifier())->set(items);
}

inline void groupEntriesUpdate(rx::Container& container,
                               const std::function<void(ProxyGroup&)>& change) {
    container.read(proxyGroupProvider.notifier())->update([&](const ProxyGroup& group) {
        ProxyGroup next = group;
        change(next);
        return next;
    });
}

// The page pushed on the sheet commits what it still holds once it is popped.
template <typename Page>
QCoro::Task<> groupEntriesPush(QPointer<NestedEditorSheet> sheet, std::function<Page*()> make) {
    auto made = std::make_shared<QPointer<Page>>();
    auto popped = sheet->pushPage<Unit>([made, make = std::move(make)]() -> QWidget* {
        Page* page = make();
        *made = page;
        return page;
    });
    co_await std::move(popped);
    if (*made)
        (*made)->commitPending();
}

}  // namespace ostrune::group_entries

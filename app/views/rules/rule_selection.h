#pragma once

// The selection of a rule page, kept in the container under the page's own key, and the
// actions the page shows for it.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

#include "common/async.h"
#include "models/rule.h"

class QWidget;

namespace ostrune {

namespace rx {
class Container;
}

class RuleSelection {
public:
    RuleSelection(rx::Container& container, QString key)
        : _container(container), _key(std::move(key)) {}

    const QString& key() const { return _key; }
    QSet<qint64> ids() const;
    void set(const QSet<qint64>& ids) const;
    void toggle(qint64 id) const;
    // Everything, or nothing when everything is selected already.
    void selectAll(const QList<Rule>& rules) const;
    // Back with a selection only clears it: true when there was none to clear.
    bool clearOnBack() const;

private:
    rx::Container& _container;
    QString _key;
};

// Asks before deleting the selected rules; true on confirmation.
QCoro::Task<bool> confirmRulesDelete();

struct RuleListActions {
    std::function<void()> onDelete;
    std::function<void()> onSelectAll;
    std::function<void()> onAdd;
};

// While selecting the tonal delete button and the filled select-all, else the tonal add.
QList<QWidget*> ruleListActions(bool selecting, const RuleListActions& actions);

// The three handlers of page, which may be gone when they run; name labels its tasks in the log.
template <class Page>
RuleListActions ruleListActionsOf(QPointer<Page> page, const QString& name) {
    return {.onDelete =
                [page, name] {
                    if (page)
                        detach(page->_handleDelete(), name + QStringLiteral(".delete"));
                },
            .onSelectAll =
                [page] {
                    if (page)
                        page->_handleSelectAll();
                },
            .onAdd =
                [page, name] {
                    if (!page)
                        return;
                    if constexpr (requires { page->_handleAddOrUpdate(); })
                        page->_handleAddOrUpdate();
                    else
                        detach(page->_handleAddOrEdit(std::nullopt), name + QStringLiteral(".add"));
                }};
}

// Runs a list operation the user started; a refusal (an order key that admits no move, an index
// gone meanwhile) is logged and leaves the list as it was.
void runRuleOperation(const QString& what, const std::function<void()>& operation);

}  // namespace ostrune

#pragma once

// The members and the proxy providers of the custom group being edited: one page pair over a
// list field and its include-all flag. The list page removes (after a short pause, so quick taps
// land in one change), reorders and switches include-all; its picker offers what the group may
// still take. Both change only the group in the editor's container.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/ordered_text_map.h"
#include "models/proxy_group.h"

class QStackedLayout;

namespace ostrune {

class ReorderableList;

namespace rx {
class Container;
}

enum class GroupEntriesKind { proxies, providers };

// Pushes the list page of kind on the nested editor sheet of from, editing the group held by
// proxyGroupProvider in the container of from.
void pushGroupEntriesView(QWidget* from, GroupEntriesKind kind);

// The list field and the include-all flag of a kind, with the texts that name them.
struct GroupEntriesField {
    GroupEntriesKind kind;
    std::optional<QList<QString>> ProxyGroup::*list;
    std::optional<bool> ProxyGroup::*includeAll;

    static const GroupEntriesField& of(GroupEntriesKind kind);
    QList<QString> entries(const ProxyGroup& group) const;
    bool includesAll(const ProxyGroup& group) const;
    // The page's and picker's object names, and the debouncer keys of their commits.
    QString pageName() const;
    QString pickerName() const;
    QString removeKey() const;
    QString addKey(const QString& section) const;
};

// One section of the picker: its pending-set suffix, header, and the names with their subtitles.
struct GroupEntriesSection {
    QString kind;
    QString header;
    QList<QString> names;
    QList<QString> subtitles;
    bool operator==(const GroupEntriesSection&) const = default;
};

// What the picker offers for a group: the basic strategies, the custom groups and the parsed
// proxies less the members and the group's own name; or the parsed providers less those in use.
// Empty sections are left out, so the list is empty only when nothing at all is left.
QList<GroupEntriesSection> groupEntriesOffer(GroupEntriesKind kind, const ProxyGroup& group,
                                             rx::Container& container, qint64 profileId);

// The list page.
class GroupEntriesView final : public QWidget {
    Q_OBJECT
public:
    GroupEntriesView(rx::Container& container, qint64 profileId, GroupEntriesKind kind,
                     QWidget* parent = nullptr);
    ~GroupEntriesView() override;

    const GroupEntriesField& field() const { return _field; }
    // The key of the pending removals in itemsProvider.
    const QString& pageKey() const { return _pageKey; }
    // The names shown as rows, in order.
    const QList<QString>& shownNames() const { return _shown; }
    ReorderableList* list() const { return _list; }
    // The row of a name while it is built, else null.
    QWidget* rowOf(const QString& name) const;

    void _handleRemove(const QString& name);
    // Stores the list without the pending names, once the removals have paused.
    void _handleRealRemove();
    void _handleReorder(int from, int to);
    void _handleIncludeAll();
    void _handleAdd();
    // Applies what waits at once: the sheet is about to be left.
    void flushPending();
    // The same, for good: the page has been left.
    void commitPending();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // The include-all title in the row's title style.
    void styleTitle();
    QWidget* buildRow(int index);
    bool updateRow(QWidget* widget, int index);
    void scheduleCommit();
    QList<QString> pending() const;
    void dismissed(const QString& name);
    ProxyGroup group() const;

    rx::Container& _container;
    qint64 _profileId;
    const GroupEntriesField& _field;
    QString _pageKey;
    ReorderableList* _list;
    QWidget* _empty;
    QStackedLayout* _stack;
    QWidget* _top;
    QWidget* _includeAllCard;
    std::optional<bool> _shownIncludeAll;
    QList<QString> _entries;
    // The rows on screen: the entries less those whose leave has played out.
    QList<QString> _shown;
    QHash<QString, int> _shownIndex;
    QSet<QString> _pending;
    QSet<QString> _hidden;
    QSet<QString> _gone;
    QSet<QString> _names;
    OrderedTextMap _types;
    bool _measured = false;
    bool _hooked = false;
    bool _left = false;
};

// The picker.
class GroupEntriesPicker final : public QWidget {
    Q_OBJECT
public:
    GroupEntriesPicker(rx::Container& container, qint64 profileId, GroupEntriesKind kind,
                       QWidget* parent = nullptr);
    ~GroupEntriesPicker() override;

    const QList<GroupEntriesSection>& sections() const { return _sections; }
    // Every name offered, in order.
    QList<QString> offeredNames() const;
    ReorderableList* list() const { return _list; }
    QWidget* rowOf(const QString& name) const;
    QString sectionKey(const QString& section) const;

    void _handleAdd(const QString& section, const QString& name);
    // Appends a section's pending names, in the order tapped.
    void _handleRealAdd(const QString& section);
    void flushPending();
    void commitPending();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Slot {
        int section = -1;
        // -1: the section's header.
        int entry = -1;
    };
    void rebuild();
    QWidget* buildSlot(int index);
    bool updateSlot(QWidget* widget, int index);
    void sectionChanged(const QString& section);
    void updateHidden();

    rx::Container& _container;
    qint64 _profileId;
    const GroupEntriesField& _field;
    QString _pageKey;
    ReorderableList* _list;
    QWidget* _empty;
    QStackedLayout* _stack;
    QList<GroupEntriesSection> _sections;
    // The sections as shown: less the rows whose leave has played out.
    QList<GroupEntriesSection> _shownSections;
    QList<Slot> _slots;
    QHash<QString, QSet<QString>> _pendingSets;
    // Per section, its pending names that are shown.
    QHash<QString, QSet<QString>> _hiddenSets;
    // The order in which sections last took a tap: a leave commits them in that order.
    QHash<QString, int> _lastTap;
    int _taps = 0;
    QSet<QString> _gone;
    bool _measured = false;
    bool _hooked = false;
    bool _left = false;
};

}  // namespace ostrune

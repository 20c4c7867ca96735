#pragma once

// A virtualised list for data that changes while it is read: connections polled each second,
// log lines and requests arriving in bursts. Only the rows near the view are widgets, taken from
// a small pool and bound to their entries. A new list is matched against the one shown, by key
// or by position, so a row that stays keeps its widget (its hover, its text selection, its
// focus) and its place on screen, and heights are measured once per entry and width.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ostrune {

// What a new list did to the rows shown.
enum class LiveUpdate {
    // The same entries: nothing was touched.
    same,
    // Matched against the rows shown: kept rows keep their widgets and heights.
    differences,
    // Nothing to match: every row is new.
    reset,
};

// The untyped part of LiveListView: rows by index, their widgets, heights and the layout.
class LiveListViewBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows are built this far beyond either edge of the view.
    static constexpr int kCacheExtent = 250;
    // Built rows further than this beyond either edge go back to the pool.
    static constexpr int kDropExtent = 2 * kCacheExtent;
    // What a row counts for before any row was measured.
    static constexpr int kFirstEstimate = 56;
    // Spare widgets kept for reuse at least; otherwise as many as the view held built at most.
    static constexpr qsizetype kMinSpare = 4;

    explicit LiveListViewBase(QWidget* parent = nullptr);
    ~LiveListViewBase() override;

    qsizetype rowCount() const { return _count; }
    // The widget of the row while it is built, else null.
    QWidget* rowWidget(qsizetype index) const;
    qsizetype builtRowCount() const { return static_cast<qsizetype>(_built.size()); }
    // Widgets set aside for the next rows that come into view.
    qsizetype spareRowCount() const { return static_cast<qsizetype>(_spare.size()); }
    // How many row widgets the list made and how often it measured one (a test reads them).
    qsizetype createdRowCount() const { return _created; }
    qsizetype measureCount() const { return _measures; }
    // Where the row lies in the viewport; estimated while it was never measured at this width.
    QRect rowRect(qsizetype index) const;
    // The height of everything that scrolls.
    int contentHeight() const;

protected:
    // A fresh widget for the row's entry.
    virtual QWidget* createRow(qsizetype index) = 0;
    // Puts the row's entry into a widget that showed another entry (or an older form of it).
    virtual void bindRow(QWidget* widget, qsizetype index) = 0;

    // The rows are now count; oldOf[i] is the row that row i was, or -1 for a new one, and
    // changed[i] says whether a kept row's entry changed. With keepView the first row in view
    // that stays keeps its place on screen.
    void remapRows(qsizetype count, const std::vector<qsizetype>& oldOf,
                   const std::vector<bool>& changed, bool keepView);

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    // A row's last measured heights, at most two widths (a side sheet narrows the list and
    // gives it back); a height not known for the width in use serves as an estimate.
    struct RowHeight {
        int width = -1;
        int height = -1;
        int otherWidth = -1;
        int otherHeight = -1;
        // The entry changed: what was measured is an estimate now.
        void forget() {
            width = -1;
            otherWidth = -1;
            otherHeight = -1;
        }
    };

    QWidget* obtain(qsizetype index);
    void release(QWidget* widget);
    void measureRow(qsizetype index, QWidget* widget);
    bool knownAtWidth(qsizetype index) const;
    int heightOf(qsizetype index) const;
    int estimate() const;
    void updateTops() const;
    int top(qsizetype index) const;
    qsizetype rowAtOffset(int y) const;
    void relayout();
    void releaseFar(int value, int viewHeight);

    qsizetype _count = 0;
    std::map<qsizetype, QPointer<QWidget>> _built;
    std::vector<QPointer<QWidget>> _spare;
    std::vector<RowHeight> _heights;
    // Each row widget's size hint when it was last measured: a change asks for a new measure.
    QHash<const QWidget*, QSize> _hints;
    mutable std::vector<int> _tops;
    // The heights known, whose mean stands in for the rows never measured.
    qint64 _heightSum = 0;
    qsizetype _heightCount = 0;
    mutable bool _topsDirty = true;
    // Where the next layout puts the view, set by a change of rows.
    std::optional<int> _wanted;
    int _width = -1;
    qsizetype _bandRows = 0;
    qsizetype _created = 0;
    qsizetype _measures = 0;
    bool _inLayout = false;
};

// The list of entries of type T. By default a new list is matched by position: it continues
// the one shown when it adds entries at one end and drops them at the other (a bounded live
// list); with a key, entries are matched by key, a repeated key by its occurrence. Anything else
// is a reset.
template <typename T>
class LiveListView final : public LiveListViewBase {
public:
    using RowFactory = std::function<QWidget*(const T&)>;
    using RowBinder = std::function<void(QWidget*, const T&)>;
    using KeyOf = std::function<QString(const T&)>;

    LiveListView(RowFactory create, RowBinder bind, QWidget* parent = nullptr)
        : LiveListViewBase(parent), _create(std::move(create)), _bind(std::move(bind)) {}

    void setKeyOf(KeyOf key) { _keyOf = std::move(key); }

    // Shows entries. With keepView the rows the user reads stay where they are on screen.
    LiveUpdate setEntries(QList<T> entries, bool keepView = true) {
        const qsizetype count = entries.size();
        if (_keyOf)
            return byKey(std::move(entries), keepView);
        if (entries.isSharedWith(_entries) || entries == _entries) {
            _entries = std::move(entries);
            return LiveUpdate::same;
        }
        std::vector<qsizetype> oldOf(static_cast<size_t>(count), -1);
        const std::vector<bool> changed(static_cast<size_t>(count), false);
        LiveUpdate update = LiveUpdate::reset;
        if (const auto front = addedAtFront(_entries, entries)) {
            for (qsizetype i = *front; i < count; ++i)
                oldOf[size_t(i)] = i - *front;
            update = LiveUpdate::differences;
        } else if (const auto dropped = droppedAtFront(_entries, entries)) {
            for (qsizetype i = 0; i < _entries.size() - *dropped; ++i)
                oldOf[size_t(i)] = i + *dropped;
            update = LiveUpdate::differences;
        }
        _entries = std::move(entries);
        remapRows(count, oldOf, changed, keepView);
        return update;
    }
    const QList<T>& entries() const { return _entries; }

protected:
    QWidget* createRow(qsizetype index) override { return _create(_entries.at(index)); }
    void bindRow(QWidget* widget, qsizetype index) override { _bind(widget, _entries.at(index)); }

private:
    // How many entries after holds before the rows of before, when after is some new entries
    // followed by before less some of its last ones; none when nothing of before is kept.
    static std::optional<qsizetype> addedAtFront(const QList<T>& before, const QList<T>& after) {
        for (qsizetype added = 0; added < after.size(); ++added) {
            const qsizetype kept = after.size() - added;
            if (kept > before.size())
                continue;
            if (!(after[added] == before[0]) || !(after.back() == before[kept - 1]))
                continue;
            if (std::equal(after.begin() + added, after.end(), before.begin()))
                return added;
        }
        return std::nullopt;
    }
    // How many first entries of before are gone, when after is before less some first entries
    // followed by new ones; none when nothing of before is kept.
    static std::optional<qsizetype> droppedAtFront(const QList<T>& before, const QList<T>& after) {
        for (qsizetype dropped = 0; dropped < before.size(); ++dropped) {
            const qsizetype kept = before.size() - dropped;
            if (kept > after.size())
                continue;
            if (!(before[dropped] == after[0]) || !(before.back() == after[kept - 1]))
                continue;
            if (std::equal(before.begin() + dropped, before.end(), after.begin()))
                return dropped;
        }
        return std::nullopt;
    }

    LiveUpdate byKey(QList<T> entries, bool keepView) {
        const qsizetype count = entries.size();
        QList<QString> keys;
        keys.reserve(count);
        // Read through const access only: the lists share their data with the page's.
        for (const T& entry : std::as_const(entries))
            keys.append(_keyOf(entry));
        // Each old key's first row; the rows of a repeated key after the first.
        QHash<QString, qsizetype> first;
        first.reserve(_keys.size());
        QHash<QString, std::deque<qsizetype>> repeated;
        for (qsizetype i = 0; i < _keys.size(); ++i) {
            const QString& key = _keys.at(i);
            if (first.contains(key))
                repeated[key].push_back(i);
            else
                first.insert(key, i);
        }
        std::vector<qsizetype> oldOf(static_cast<size_t>(count), -1);
        std::vector<bool> changed(static_cast<size_t>(count), false);
        bool same = count == _entries.size();
        qsizetype matched = 0;
        for (qsizetype i = 0; i < count; ++i) {
            qsizetype old = -1;
            auto it = first.find(keys.at(i));
            if (it != first.end()) {
                if (it.value() >= 0) {
                    old = std::exchange(it.value(), -1);
                } else if (auto more = repeated.find(keys.at(i));
                           more != repeated.end() && !more->empty()) {
                    old = more->front();
                    more->pop_front();
                }
            }
            oldOf[size_t(i)] = old;
            if (old >= 0) {
                ++matched;
                changed[size_t(i)] = !(entries.at(i) == _entries.at(old));
            }
            same = same && old == i && !changed[size_t(i)];
        }
        _keys = std::move(keys);
        _entries = std::move(entries);
        if (same)
            return LiveUpdate::same;
        remapRows(count, oldOf, changed, keepView);
        return matched == 0 && count > 0 ? LiveUpdate::reset : LiveUpdate::differences;
    }

    RowFactory _create;
    RowBinder _bind;
    KeyOf _keyOf;
    QList<T> _entries;
    QList<QString> _keys;
};

}  // namespace ostrune

#pragma once

#include <QList>
#include <QStackedWidget>
#include <functional>

#include "models/tracker_info.h"
#include "widgets/scroll/scroll_to_end_box.h"

namespace ostrune {

class LazyListView;
class NullStatus;

// The body of the connections and requests pages: the rows of the entries shown, or the empty
// view when there are none.
class TrackerInfosList final : public QStackedWidget {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*(const TrackerInfo&)>;
    using IllustrationFactory = std::function<QWidget*()>;

    TrackerInfosList(QString emptyText, IllustrationFactory illustration, RowFactory rows,
                     QWidget* parent = nullptr);

    LazyListView* list() const { return _list; }
    ScrollToEndBox<TrackerInfo>* box() const { return _box; }
    // Made when the list is first shown.
    NullStatus* emptyView() const { return _empty; }
    const QList<TrackerInfo>& shown() const { return _shown; }

    // Shows entries; with keepRead (a newest-first bounded list) the rows in view stay where
    // they are when the entries continue the ones shown.
    void setEntries(QList<TrackerInfo> entries, bool follow, bool keepRead);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showEmptyOrList();

    QString _emptyText;
    IllustrationFactory _illustration;
    RowFactory _rows;
    LazyListView* _list;
    ScrollToEndBox<TrackerInfo>* _box;
    NullStatus* _empty = nullptr;
    QList<TrackerInfo> _shown;
};

}  // namespace ostrune

#pragma once

// The bottom sheet in which a lane's node is chosen: every node of the current profile whose
// country is known, United States first, ordered by measured delay, with one test for all.

#include <QCoro/QCoroTask>
#include <QList>
#include <QListView>
#include <QWidget>
#include <optional>

#include "custom/beginner/picker_rules.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "widgets/navigation/pop_result.h"

namespace ostrune {

namespace rx {
class Container;
}

class SheetTestButton;

class LaneNodeSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxHeightShare = 0.7;

    LaneNodeSheet(rx::Container& container, QWidget* parent = nullptr);

    const QList<beginner::LaneRow>& rows() const { return _rows; }
    QListView* list() const { return _list; }
    SheetTestButton* testButton() const { return _test; }
    bool isTesting() const { return _testing; }
    // The rectangle of a row in the list's viewport.
    QRect rowRect(int row) const;

    QCoro::Task<> _testAll(QList<SmartProxyCandidate> candidates);

    // The content's height, at most kMaxHeightShare of the window's; the list scrolls beyond.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void endTesting();
    void choose(int row);
    void fitHeight();

    rx::Container& _container;
    QList<beginner::LaneRow> _rows;
    QList<SmartProxyCandidate> _candidates;
    bool _testing = false;
    bool _refreshPending = false;
    SheetTestButton* _test;
    QListView* _list;
    QWidget* _empty;
    class Model;
    Model* _model;
};

// The lane sheet over context; the tapped row's candidate, none when dismissed.
PopResult<SmartProxyCandidate> showLaneNodeSheet(QWidget* context);

}  // namespace ostrune

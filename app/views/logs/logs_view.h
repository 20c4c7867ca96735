#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/log.h"
#include "models/logs_state.h"
#include "widgets/scroll/scroll_to_end_box.h"

class QStackedWidget;

namespace ostrune {

class CommonScaffoldState;
class FadeRotationScaleBox;
class IconButton;
class LazyListView;
class NullStatus;

// The logs page: the in-app log list, newest line on top, filtered by level chips and a search
// text, following new lines until the user scrolls by hand, and exported whole to a file.
class LogsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThrottleMs = 300;

    explicit LogsView(QWidget* parent = nullptr);
    ~LogsView() override;

    const LogsState& state() const { return _state; }
    // The lines shown, newest first.
    const QList<Log>& shown() const { return _shown; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    LazyListView* list() const { return _list; }
    ScrollToEndBox<Log>* scrollBox() const { return _box; }
    // Made when the page is first shown.
    NullStatus* emptyView() const { return _empty; }
    QAbstractButton* followButton() const { return _followButton; }
    IconButton* exportButton() const { return _exportButton; }
    bool exporting() const { return _exporting; }
    // How often the shown state was rebuilt; a test reads it.
    int builds() const { return _builds; }

    // Schedules the transfer of the pending list into the shown state.
    void updateLogsThrottler();
    void _onSearch(const QString& value);
    void _onKeywordsUpdate(const QList<QString>& keywords);
    void _handleExport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> _buildActions();
    void showEmptyOrList();
    void setState(LogsState next);
    void rebuild(const LogsState& previous);
    void rebuildFollowButton();

    LogsState _state;
    QList<Log> _pending;
    QList<Log> _shown;
    CommonScaffoldState* _scaffold = nullptr;
    QStackedWidget* _stack = nullptr;
    LazyListView* _list = nullptr;
    ScrollToEndBox<Log>* _box = nullptr;
    NullStatus* _empty = nullptr;
    FadeRotationScaleBox* _followBox = nullptr;
    QPointer<QAbstractButton> _followButton;
    IconButton* _exportButton = nullptr;
    bool _exporting = false;
    int _builds = 0;
};

}  // namespace ostrune

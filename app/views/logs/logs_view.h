#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/log.h"
#include "models/logs_state.h"
#include "views/common/live_list_page.h"
#include "widgets/list/live_list_view.h"
#include "widgets/scroll/scroll_to_end_box.h"

namespace ostrune {

class CommonScaffoldState;
class IconButton;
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
    const QList<Log>& shown() const;
    CommonScaffoldState* scaffold() const;
    LiveListView<Log>* list() const;
    ScrollToEndBox<Log>* scrollBox() const;
    // Made when the page is first shown.
    NullStatus* emptyView() const;
    QAbstractButton* followButton() const;
    IconButton* exportButton() const { return _exportButton; }
    bool exporting() const { return _exporting; }
    // How often the shown state was rebuilt; a test reads it.
    int builds() const { return _builds; }

    // Schedules the transfer of the pending list into the shown state.
    void updateLogsThrottler();
    void _onSearch(const QString& value);
    void _onKeywordsUpdate(const QList<QString>& keywords);
    void _handleExport();

private:
    QList<QWidget*> _buildActions();
    void setState(LogsState next);
    void rebuild();

    LogsState _state;
    QList<Log> _pending;
    LiveListBody<Log>* _body = nullptr;
    std::optional<LiveListFrame> _frame;
    IconButton* _exportButton = nullptr;
    bool _exporting = false;
    int _builds = 0;
};

}  // namespace ostrune

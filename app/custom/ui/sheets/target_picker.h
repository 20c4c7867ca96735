#pragma once

// The sheet in which a beginner binds an exit to a mode: one node by hand from any profile, a
// country the smart proxy engine keeps the mode in, or backups in other profiles. Every choice
// is stored at once; closing hands back the mode's stored target.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_home_mode.h"
#include "custom/beginner/picker_rules.h"
#include "models/beginner_proxy_target.h"
#include "models/group.h"
#include "widgets/navigation/pop_result.h"

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ostrune {

namespace rx {
class Binding;
class Container;
}  // namespace rx

class CandidateListView;
class FailoverProfileSection;
class FilledButton;
class SheetTestButton;
class SettingTextCard;

namespace beginner {
class ElidedSheetLabel;
}

enum class BeginnerTargetPickerTab { manual, automatic, failover };

class TargetPicker final : public QWidget {
    Q_OBJECT
public:
    TargetPicker(rx::Container& container, BeginnerHomeMode mode, QWidget* parent = nullptr);

    // What the sheet shows now.
    BeginnerTargetPickerTab tab() const { return _tab; }
    std::optional<qint64> shownProfileId() const { return _shownProfile; }
    bool isTesting() const { return _testing; }
    bool isEmptyShown() const;
    QString messageText() const;
    QList<SettingTextCard*> tabChips() const { return _tabChips; }
    QList<SettingTextCard*> profileChips() const { return _profileChips; }
    // The profile of each chip, in the chips' order.
    QList<qint64> profileChipIds() const { return _profileChipIds; }
    CandidateListView* manualList() const { return _manualList; }
    // Made when the automatic tab is first shown.
    CandidateListView* autoList() const { return _autoList; }
    QList<FailoverProfileSection*> failoverSections() const { return _sections; }
    SheetTestButton* testButton() const { return _test; }
    FilledButton* doneButton() const { return _done; }
    QString summaryText() const;

    void selectTab(BeginnerTargetPickerTab tab);
    void chooseProfile(qint64 profileId);
    // Closes with the mode's target as stored now.
    void _closeWithCurrentTarget();
    QCoro::Task<> _testManualGroups(std::optional<qint64> currentProfileId,
                                    QList<Group> pickerGroups, std::optional<qint64> profileId);

private:
    void scheduleRefresh();
    void refresh();
    void refreshTabs();
    void refreshManual();
    void refreshAuto();
    void refreshFailover();
    void ensureEmptyPage();
    void ensureManualMessage();
    void ensureAutoTab();
    void ensureManualLoading();
    void ensureFailoverTab();
    void _selectTarget(const BeginnerProxyTarget& target, const QString& message);
    void endTesting();
    void showMessage(QWidget* page, const QString& text);

    rx::Container& _container;
    BeginnerHomeMode _mode;
    std::optional<qint64> _chosenProfile;
    BeginnerTargetPickerTab _tab = BeginnerTargetPickerTab::manual;
    bool _testing = false;
    bool _refreshPending = false;

    // What the last refresh read.
    std::optional<qint64> _shownProfile;
    std::optional<qint64> _currentProfile;
    QList<Group> _pickerGroups;
    std::optional<qint64> _groupsWatchedFor;
    QPointer<rx::Binding> _groupsBinding;

    QStackedWidget* _frame;
    QWidget* _emptyPage = nullptr;
    QWidget* _mainPage;
    QHBoxLayout* _tabRow;
    QList<SettingTextCard*> _tabChips;
    QStackedWidget* _tabs;

    QWidget* _manualPage;
    QHBoxLayout* _profileRow;
    QList<SettingTextCard*> _profileChips;
    QList<qint64> _profileChipIds;
    std::optional<qint64> _profileChipsSelected;
    beginner::ElidedSheetLabel* _summary;
    SheetTestButton* _test;
    QStackedWidget* _manualBody;
    QWidget* _manualLoading = nullptr;
    QWidget* _manualMessage = nullptr;
    CandidateListView* _manualList;

    QStackedWidget* _autoBody = nullptr;
    QWidget* _autoMessage = nullptr;
    CandidateListView* _autoList = nullptr;

    QStackedWidget* _failoverBody = nullptr;
    QWidget* _failoverMessage = nullptr;
    QScrollArea* _failoverScroll = nullptr;
    QVBoxLayout* _failoverColumn = nullptr;
    QList<FailoverProfileSection*> _sections;
    QList<qint64> _sectionIds;

    FilledButton* _done;
};

// The picker of the mode over context, at most 520 wide on a blurred page.
PopResult<BeginnerProxyTarget> showBeginnerTargetPicker(QWidget* context, BeginnerHomeMode mode);
// Opens the picker on widget while it lives; answers none once it is gone.
BeginnerHomeController::TargetPicker beginnerTargetPicker(QWidget* widget);

}  // namespace ostrune

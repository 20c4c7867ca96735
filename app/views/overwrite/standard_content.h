#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "common/async.h"
#include "models/clash_config.h"
#include "models/rule.h"
#include "views/rules/rule_selection.h"

class QVBoxLayout;

namespace ostrune {

class InfoHeader;
class MoreActionButton;
class RuleListView;

namespace rx {
class Container;
}

// The standard overwrite of a profile: its own added rules, put in front of the profile's rules
// together with the global added rules it has not switched off.
class StandardContent final : public QWidget {
    Q_OBJECT
public:
    StandardContent(qint64 profileId, QWidget* parent = nullptr);

    qint64 profileId() const { return _profileId; }
    const RuleSelection& selection() const { return _selection; }
    RuleListView* listView() const { return _listView; }
    InfoHeader* header() const { return _header; }
    MoreActionButton* globalRulesButton() const { return _globalButton; }

    QCoro::Task<> _handleAddOrEdit(std::optional<Rule> rule);
    QCoro::Task<> _handleDelete();
    void _handleSelectAll();
    // Back with a selection clears it: true when the page may close.
    bool handleBack() const { return _selection.clearOnBack(); }
    // True when the rule names something the profile does not have; judged against the names
    // of the profile as the core parses it.
    static bool isInvalidFor(const ClashConfig& config, const Rule& rule);

private:
    void rebuild();
    void rebuildHeader(bool selecting);
    void followConfig();

    rx::Container& _container;
    qint64 _profileId;
    RuleSelection _selection;
    QVBoxLayout* _column = nullptr;
    InfoHeader* _header = nullptr;
    RuleListView* _listView = nullptr;
    MoreActionButton* _globalButton = nullptr;
    std::optional<bool> _headerSelecting;
};

}  // namespace ostrune

#pragma once

#include <QWidget>

namespace ostrune {

class ReorderableList;
class NullStatus;

namespace rx {
class Container;
}

// Switches the global added rules off and on for one profile; the rules themselves stay.
class EditGlobalAddedRules final : public QWidget {
    Q_OBJECT
public:
    explicit EditGlobalAddedRules(qint64 profileId, QWidget* parent = nullptr);

    qint64 profileId() const { return _profileId; }
    ReorderableList* list() const { return _list; }
    NullStatus* emptyView() const { return _empty; }

    void _handleChanged(qint64 ruleId, bool enabled);

private:
    void rebuild();

    rx::Container& _container;
    qint64 _profileId;
    ReorderableList* _list;
    NullStatus* _empty;
};

}  // namespace ostrune

#pragma once

// The header of one group in the list layout: its icon, name, type and the member in use, and
// while expanded a locate and a test button, then the expand button. The list also pins a copy
// of it over its top edge.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/group.h"

class QHBoxLayout;

namespace ostrune {

class CommonCard;
class CommonExpandIcon;
class EmojiText;
class IconButton;

// The groups whose header test runs, shared by every header of one list: a header built again
// while its group is tested still knows it.
using ProxiesTestingMarks = std::shared_ptr<QSet<QString>>;

class ProxiesListHeader final : public QWidget {
    Q_OBJECT
public:
    using GroupCallback = std::function<void(const QString& groupName)>;

    ProxiesListHeader(Group group, GroupCallback onChange, GroupCallback onScrollToSelected,
                      bool isExpand, bool enterAnimation, ProxiesTestingMarks testing,
                      QWidget* parent = nullptr);

    // Shows another group in the same fold state, as a header the list takes back into view.
    void rebind(Group group);

    const Group& group() const { return _group; }
    bool isExpand() const { return _isExpand; }
    bool isTesting() const;
    CommonCard* card() const { return _card; }
    // The icon as the style setting shows it; null for none.
    QWidget* icon() const { return _icon; }
    EmojiText* nameText() const { return _name; }
    EmojiText* descText() const { return _desc; }
    // Null while folded.
    IconButton* locateButton() const { return _locate; }
    IconButton* testButton() const { return _test; }
    IconButton* expandButton() const { return _expand; }

    // Tests the group's shown members once; a press while its test runs does nothing.
    QCoro::Task<> _delayTest();
    void _handleChange();

private:
    QWidget* _buildIcon(double height);
    void updateDesc();
    void watchSelected();

    Group _group;
    GroupCallback _onChange;
    GroupCallback _onScrollToSelected;
    bool _isExpand;
    ProxiesTestingMarks _testing;
    QString _selected;
    QObject* _selectedWatch = nullptr;
    QHBoxLayout* _row = nullptr;
    double _iconHeight = 0;
    CommonCard* _card = nullptr;
    QWidget* _icon = nullptr;
    EmojiText* _name = nullptr;
    EmojiText* _desc = nullptr;
    IconButton* _locate = nullptr;
    IconButton* _test = nullptr;
    IconButton* _expand = nullptr;
    CommonExpandIcon* _expandIcon = nullptr;
};

}  // namespace ostrune

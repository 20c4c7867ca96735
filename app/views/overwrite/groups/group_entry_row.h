#pragma once

// One row of the group's entry pages: a name on a list row that leaves when told to from
// outside. The list page's rows carry a remove button and a drag handle and slide out; the
// picker's carry an add button and shrink away. A row shows another name in place while it is
// not leaving.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "enum/enum.h"

namespace ostrune {

class DecorationListItem;
class ExternalDismissible;
class IconButton;
class InfoMessageButton;
class RuleElidedText;

class GroupEntryRow final : public QWidget {
public:
    enum class Mode { member, offer };
    // The drag handle's box at a member row's end: the icon and the row's end padding.
    static constexpr int kHandleWidth = 56;

    struct Props {
        Mode mode = Mode::member;
        bool hasSubtitle = false;
        // The row's button was pressed.
        std::function<void(GroupEntryRow*)> onButton;
        // The row's leave has played out.
        std::function<void(GroupEntryRow*)> onDismissed;
    };

    explicit GroupEntryRow(Props props, QWidget* parent = nullptr);

    // The height of every row of a page of this mode, at the text scale in force.
    static int heightFor(Mode mode, bool hasSubtitle);

    // Shows name; a row leaving with another name cannot and answers false. invalid: the
    // message of the warning, none for a valid entry.
    bool present(const QString& name, const QString& subtitle,
                 const std::optional<QString>& invalid, bool dismiss, ItemPosition position);

    const QString& name() const { return _name; }
    // The picker's section the row stands in.
    const QString& section() const { return _section; }
    void setSection(const QString& section) { _section = section; }
    bool isLeaving() const { return _dismiss; }
    ExternalDismissible* dismissible() const { return _dismissible; }
    DecorationListItem* item() const { return _item; }
    IconButton* button() const { return _button; }
    InfoMessageButton* warning() const { return _warning; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(const std::optional<QString>& invalid);

    Props _props;
    QString _name;
    QString _section;
    std::optional<QString> _invalid;
    bool _built = false;
    bool _dismiss = false;
    ExternalDismissible* _dismissible = nullptr;
    DecorationListItem* _item = nullptr;
    RuleElidedText* _title = nullptr;
    RuleElidedText* _subtitle = nullptr;
    IconButton* _button = nullptr;
    InfoMessageButton* _warning = nullptr;
};

}  // namespace ostrune

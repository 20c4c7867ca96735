#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/popup_menu_item_data.h"
#include "models/profile.h"
#include "theme/text_theme.h"

namespace ostrune {

class CommonCard;
class CommonPopupBox;
class FadeThroughBox;
class TickBuilder;

namespace rx {
class Container;
}

// How long ago the time was, read again every minute; empty without a time.
class LastUpdateTimeText final : public QWidget {
    Q_OBJECT
public:
    LastUpdateTimeText(std::optional<QDateTime> time, TextStyle style, QWidget* parent = nullptr);
    QString text() const;

private:
    std::optional<QDateTime> _time;
    TextStyle _style;
    TickBuilder* _tick;
};

// What a card's menu entries do; the page gives them.
struct ProfileItemActions {
    std::function<void(qint64 id)> onSelect;
    std::function<void(const Profile&)> onEdit;
    std::function<void(const Profile&)> onPreview;
    std::function<void(const Profile&)> onSync;
    std::function<void(const Profile&)> onOverride;
    std::function<void(const Profile&)> onCopyLink;
    std::function<void(const Profile&)> onExport;
    std::function<void(const Profile&)> onDelete;
};

// One profile's card: the name, the usage of a subscription, when it was last updated, and a
// menu that turns into a progress ring while the profile is being updated. It watches only its
// own profile and its own busy flag.
class ProfileItem final : public QWidget {
    Q_OBJECT
public:
    ProfileItem(rx::Container& container, Profile profile, bool isSelected,
                ProfileItemActions actions, QWidget* parent = nullptr);
    ~ProfileItem() override;

    const Profile& profile() const { return _profile; }
    bool isSelected() const;
    void setSelected(bool selected);
    bool isUpdating() const { return _updating; }
    CommonCard* card() const { return _card; }
    // The menu's entries as they are now.
    QList<PopupMenuItemData> menuItems() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setProfile(Profile profile);
    void setUpdating(bool updating);
    void buildContent();
    // Builds the texts under the theme above, unless built under it already, and rebuilds them
    // when it changes.
    void followTheme();

    rx::Container& _container;
    Profile _profile;
    ProfileItemActions _actions;
    bool _updating = false;
    bool _followsTheme = false;
    // The theme the texts were built under.
    bool _built = false;
    const void* _builtUnder = nullptr;
    CommonCard* _card = nullptr;
    QWidget* _content = nullptr;
    FadeThroughBox* _trailing = nullptr;
};

}  // namespace ostrune

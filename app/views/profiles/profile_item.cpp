/*
 * Draws one profile as a card and keeps it in step with the container. The constructor builds the
 * frame once, a card around a row with a fixed trailing box, and listens to the profile and its
 * busy flag. A changed profile or theme runs buildContent, which replaces the texts and keeps the
 * trailing box; a changed flag runs setUpdating, which swaps only that box's child. Presses and
 * menu entries go out through the callbacks in _actions.
 */
#include "views/profiles/profile_item.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/date_time_extension.h"
#include "l10n/app_localizations.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/tooltip_text.h"
#include "views/common/age_text.h"
#include "widgets/card/common_card.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/common/tick_builder.h"
#include "widgets/material/circular_progress.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"

namespace ostrune {

namespace {}  // namespace

// ---- LastUpdateTimeText ----

LastUpdateTimeText::LastUpdateTimeText(std::optional<QDateTime> time, TextStyle style,
                                       QWidget* parent)
    : QWidget(parent), _time(std::move(time)), _style(std::move(style)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder ignores the tick's number and calls text() afresh, so the age is worked out from
    // the current time whenever the line is built.
    _tick = new TickBuilder([this](int) -> QWidget* {
        auto* line = new TooltipText(TextElement{.data = text(), .style = _style, .maxLines = 1});
        line->setObjectName(QStringLiteral("lastUpdateTime"));
        return line;
    });
    layout->addWidget(_tick);
}

QString LastUpdateTimeText::text() const {
    // A missing and an invalid time both give an empty string: the line is still built but shows
    // nothing.
    if (!_time || !_time->isValid())
        return {};
    return DateTimeExtension::getLastUpdateTimeDesc(
        *_time, [](const QString& key, qint64 count) { return ageText(key, count); });
}

// ---- ProfileItem ----

ProfileItem::ProfileItem(rx::Container& container, Profile profile, bool isSelected,
                         ProfileItemActions actions, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _profile(std::move(profile)),
      _actions(std::move(actions)) {
    setObjectName(QStringLiteral("profile_%1").arg(_profile.id));
    _content = new QWidget;
    auto* row = new QHBoxLayout(_content);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(8);
    // Parented to _content and made once, before any texts: buildContent takes it out of the row
    // and puts it back, so a running ring or an open menu's button survives a rebuild.
    _trailing = new FadeThroughBox(Qt::AlignCenter, _content);
    _trailing->setFixedSize(40, 40);
    const qint64 id = _profile.id;
    // The callbacks below hold this guarded pointer and check it, as they may be called once the
    // card is gone.
    QPointer<ProfileItem> self(this);
    _card = new CommonCard(CommonCardType::plain, _content,
                           CommonCardOptions{.onPressed =
                                                 [self, id] {
                                                     if (self && self->_actions.onSelect)
                                                         self->_actions.onSelect(id);
                                                 },
                                             .isSelected = isSelected});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);

    // Read before the first setUpdating call, which gets the same value back; it still fills the
    // box because the box has no child yet.
    _updating = _container.read(isUpdatingProvider(ProfileExtension::updatingKey(_profile)));
    // Made under a theme already, the texts are built once and follow it; else when the card is
    // first shown.
    if (AppTheme::maybeOf(this))
        followTheme();
    setUpdating(_updating);

    rx::listen(this, _container, profileProvider(id), [self](const std::optional<Profile>& next) {
        // An equal profile is skipped to spare a rebuild. An empty value, as after a deletion,
        // leaves the last profile on the card until the page removes it.
        if (self && next && !(*next == self->_profile))
            self->setProfile(*next);
    });
    rx::listen(this, _container, isUpdatingProvider(ProfileExtension::updatingKey(_profile)),
               [self](bool updating) {
                   if (self)
                       self->setUpdating(updating);
               });
}

ProfileItem::~ProfileItem() = default;

void ProfileItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followTheme();
}

// Called from the constructor and from each show. The subscription is made until it succeeds once,
// while the check at the end runs every time, so a card shown again under the same theme keeps its
// texts.
void ProfileItem::followTheme() {
    // Built before it sat under the window's theme: the text colours come from it from now on.
    if (!_followsTheme) {
        QPointer<ProfileItem> self(this);
        _followsTheme = AppTheme::dependOn(this, [self] {
            if (self)
                self->buildContent();
        });
    }
    // Themes are compared by address only. _built covers the first build, when _builtUnder is
    // still null and could equal a missing theme.
    if (!_built || _builtUnder != AppTheme::maybeOf(this))
        buildContent();
}

bool ProfileItem::isSelected() const {
    return _card->isSelected();
}

void ProfileItem::setSelected(bool selected) {
    _card->setSelected(selected);
}

// Takes the new profile whole and redraws. Menu entries read _profile when pressed, so they follow
// without being rebuilt.
void ProfileItem::setProfile(Profile profile) {
    _profile = std::move(profile);
    buildContent();
}

void ProfileItem::buildContent() {
    auto* row = static_cast<QHBoxLayout*>(_content->layout());
    // The texts go; the trailing box stays with what it shows.
    row->removeWidget(_trailing);
    // takeAt hands over the layout item, which must be deleted here, but not its widget. The
    // widget is hidden at once and deleted later, as a rebuild can start inside an event that is
    // still being handled.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppTheme& theme = AppTheme::of(this);
    const QColor onSurface = theme.colorScheme.color(&ColorRoles::onSurface);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new TooltipText(TextElement{.data = ProfileExtension::realLabel(_profile),
                                              .style = theme.textTheme.titleMedium,
                                              .maxLines = 1});
    title->setObjectName(QStringLiteral("profileTitle"));
    // The ignored width lets the row decide how wide the name is, so a long name does not widen
    // the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(title);
    TextStyle timeStyle = theme.textTheme.labelMedium;
    timeStyle.color = onSurface;
    // An empty URL marks a profile that came from a file: it has no usage line, and its menu has
    // no sync or copy-link entry.
    const bool isSubscription = !_profile.url.isEmpty();
    if (isSubscription) {
        auto* usage = new SubscriptionInfoView(_profile.subscriptionInfo);
        usage->setObjectName(QStringLiteral("subscriptionInfo"));
        column->addWidget(usage);
        timeStyle = TextStyleExtension::toLighter(timeStyle);
    } else {
        timeStyle = TextStyleExtension::toLight(timeStyle);
    }
    auto* time = new LastUpdateTimeText(_profile.lastUpdateDate, timeStyle);
    time->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(time);
    // The texts take all the spare width; the trailing box goes back in after them with no stretch
    // and keeps its fixed size.
    row->addWidget(texts, 1);
    row->addWidget(_trailing, 0, Qt::AlignVCenter);
    // Shown with the card's next frame, not a turn of the event loop later.
    texts->show();
    _built = true;
    _builtUnder = AppTheme::maybeOf(this);
}

// Puts either the ring or the menu button in the trailing box. An unchanged flag returns early, so
// the menu button is not replaced for nothing, except on the first call, when the box is still
// empty.
void ProfileItem::setUpdating(bool updating) {
    const bool first = _trailing->currentChild() == nullptr;
    if (!first && updating == _updating)
        return;
    _updating = updating;
    if (updating) {
        auto* ring = new CircularProgress;
        ring->setObjectName(QStringLiteral("profileUpdating"));
        ring->setFixedSize(24, 24);
        _trailing->setChild(ring, QStringLiteral("updating"));
        return;
    }
    QPointer<ProfileItem> self(this);
    auto* box = new CommonPopupBox(
        [](CommonPopupBox::OpenCallback open) {
            auto* button = new IconButton(IconButtonKind::standard, QStringLiteral("more_vert"));
            button->setObjectName(QStringLiteral("profileMore"));
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [open = std::move(open)] { open({}); });
            return button;
        },
        [self]() -> QWidget* {
            // The entries are asked for when the popup is built, so they show the busy flag and
            // URL of that moment; with the card gone the menu is empty.
            return new CommonPopupMenu(self ? self->menuItems() : QList<PopupMenuItemData>{});
        });
    box->setObjectName(QStringLiteral("profileMenu"));
    _trailing->setChild(box, QStringLiteral("menu"));
}

// Builds the entries anew from _profile and _updating on each call. While an update runs, the sync
// entry stays in the list but gets an empty callback.
QList<PopupMenuItemData> ProfileItem::menuItems() const {
    const AppLocalizations texts;
    QPointer<const ProfileItem> self(this);
    // Each entry acts on the profile as the card shows it when pressed.
    const auto act = [self](std::function<void(const Profile&)> ProfileItemActions::*which) {
        return Callback<void()>([self, which] {
            if (self && self->_actions.*which)
                (self->_actions.*which)(self->_profile);
        });
    };
    const bool isSubscription = !_profile.url.isEmpty();
    QList<PopupMenuItemData> items;
    items.append({.label = texts.edit(),
                  .onPressed = act(&ProfileItemActions::onEdit),
                  .icon = IconData{QStringLiteral("edit")}});
    items.append({.label = texts.preview(),
                  .onPressed = act(&ProfileItemActions::onPreview),
                  .icon = IconData{QStringLiteral("article")}});
    if (isSubscription) {
        // One download of a profile at a time.
        items.append(
            {.label = texts.sync(),
             .onPressed = _updating ? Callback<void()>() : act(&ProfileItemActions::onSync),
             .icon = IconData{QStringLiteral("sync")}});
    }
    // The less used entries sit one level down, under the "more" entry, which has sub-items and no
    // action of its own.
    QList<PopupMenuItemData> more;
    more.append({.label = texts.override(),
                 .onPressed = act(&ProfileItemActions::onOverride),
                 .icon = IconData{QStringLiteral("style")}});
    if (isSubscription) {
        more.append({.label = texts.copyLink(),
                     .onPressed = act(&ProfileItemActions::onCopyLink),
                     .icon = IconData{QStringLiteral("content_copy")}});
    }
    more.append({.label = texts.exportFile(),
                 .onPressed = act(&ProfileItemActions::onExport),
                 .icon = IconData{QStringLiteral("save_as")}});
    items.append(
        {.label = texts.more(), .icon = IconData{QStringLiteral("more_horiz")}, .subItems = more});
    items.append({.label = texts.delete_(),
                  .onPressed = act(&ProfileItemActions::onDelete),
                  .icon = IconData{QStringLiteral("delete")},
                  .danger = true});
    return items;
}

}  // namespace ostrune

/*
 * Builds the page that chooses how a profile is overwritten and keeps it in step with the stored
 * profile. The constructor lays out the kind cards, the description and an empty slot in one
 * scroll area, then registers its listeners and calls rebuild. Pressing a card only writes the new
 * kind to the profile; the listener on that kind runs rebuild, which marks the card and swaps the
 * editor in the slot. Back requests go to the standard editor while it is shown, and destroying
 * the page asks for the profile to be applied.
 */
#include "views/overwrite/overwrite_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "views/editor/editor_page.h"
#include "views/overwrite/custom/custom_content.h"
#include "views/overwrite/script_content.h"
#include "views/overwrite/standard_content.h"
#include "views/profiles/preview_profile_view.h"
#include "widgets/card/common_card.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

struct OverwriteKind {
    OverwriteType type;
    const char* icon;
    // Member pointers rather than strings, so the static table holds no text and each caller
    // resolves the label on its own AppLocalizations.
    QString (AppLocalizations::*name)() const;
    QString (AppLocalizations::*description)() const;
};

// The order matters: the constructor appends one card per entry and rebuild pairs _cards.at(i)
// with entry i. A new kind also needs a case in rebuild's switch.
const OverwriteKind kOverwriteKinds[] = {
    {OverwriteType::standard, "star", &AppLocalizations::standard,
     &AppLocalizations::standardModeDesc},
    {OverwriteType::script, "rocket", &AppLocalizations::script, &AppLocalizations::scriptModeDesc},
    {OverwriteType::custom, "dashboard", &AppLocalizations::overwriteTypeCustom,
     &AppLocalizations::overwriteTypeCustomDesc},
};

// Waits for the pushed page to close and drops its string result. The local keeps the pop result
// alive in the coroutine frame while it is suspended.
QCoro::Task<> awaitOverwritePage(PopResult<QString> pushed) {
    auto waiting = std::move(pushed);
    co_await std::move(waiting);
}

// The description under the cards, at 80 % of the theme's text colour.
class OverwriteDescription final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Theme colour and font are fetched on each paint, so a theme change shows without a listener.
    // Both setters schedule another update, so they run only on a real difference; unconditional
    // calls would keep the label repainting forever.
    void paintEvent(QPaintEvent* event) override {
        const AppTheme& theme = AppTheme::of(this);
        QPalette p = palette();
        p.setColor(QPalette::WindowText,
                   ColorExtension::opacity80(theme.colorScheme.color(&ColorRoles::onSurface)));
        if (p != palette())
            setPalette(p);
        if (font() != theme.textTheme.bodySmall.toFont())
            setFont(theme.textTheme.bodySmall.toFont());
        QLabel::paintEvent(event);
    }
};

}  // namespace

OverwriteView::OverwriteView(qint64 profileId, QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _profileId(profileId) {
    setObjectName(QStringLiteral("OverwriteView"));
    const AppLocalizations texts;
    QPointer<OverwriteView> self(this);

    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new InfoHeader(Info{.label = texts.overrideMode()});
    header->setObjectName(QStringLiteral("overrideModeHeader"));
    column->addWidget(header);

    auto* cards = new QWidget;
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(16, 0, 16, 0);
    cardRow->setSpacing(16);
    for (const OverwriteKind& kind : kOverwriteKinds) {
        const OverwriteType type = kind.type;
        auto* spacer = new QWidget;
        spacer->setFixedHeight(12);
        auto* card = new CommonCard(
            CommonCardType::plain, spacer,
            CommonCardOptions{.onPressed =
                                  [self, type] {
                                      if (self)
                                          self->_handleChangeType(type);
                                  },
                              .info = Info{.label = (texts.*kind.name)(),
                                           .iconName = QString::fromLatin1(kind.icon)}});
        card->setObjectName(QStringLiteral("overwriteType_%1").arg(enumName(type)));
        card->setMinimumWidth(140);
        cardRow->addWidget(card);
        _cards.append(card);
    }
    cardRow->addStretch(1);
    auto* cardScroll = new QScrollArea;
    cardScroll->setObjectName(QStringLiteral("overwriteTypes"));
    cardScroll->setFrameShape(QFrame::NoFrame);
    cardScroll->setWidgetResizable(true);
    cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cardScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll->setHorizontalScrollBar(new CommonScrollBar(Qt::Horizontal));
    cardScroll->setWidget(cards);
    cardScroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, because QScrollArea turns the background fill of its widget on
    // there.
    cards->setAutoFillBackground(false);
    // Taken from the size hint after the loop has filled the row, since the hint of an empty row
    // would be too low for the cards.
    cardScroll->setFixedHeight(cards->sizeHint().height() + 8);
    column->addWidget(cardScroll);

    _description = new OverwriteDescription;
    _description->setObjectName(QStringLiteral("overwriteDescription"));
    _description->setTextFormat(Qt::PlainText);
    _description->setWordWrap(true);
    _description->setContentsMargins(16, 8, 16, 0);
    column->addWidget(_description);

    auto* slot = new QWidget;
    _contentSlot = new QVBoxLayout(slot);
    _contentSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(slot);
    // Must stay the last item of the column: rebuild finds this stretch at count() - 1 and trades
    // its factor with the slot's.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overwriteScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    ProfileIdProvider::provide(scroll, _profileId);

    auto* preview = new MaterialButton(ButtonKind::filled, texts.preview());
    preview->setObjectName(QStringLiteral("overwritePreview"));
    connect(preview, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_handlePreview();
    });
    auto* gap = new QWidget;
    gap->setFixedWidth(8);
    CommonScaffold view;
    view.title = texts.override();
    view.body = scroll;
    view.actions = {new CommonMinFilledButtonTheme(preview), gap};
    _scaffold = new CommonScaffoldState(view);
    // The callback can outlive the view, so it answers true once self is null and otherwise leaves
    // the decision to handleBack.
    auto* scope = new CommonPopScope(_scaffold, CommonPopScope::answer([self](QWidget*) {
                                         return !self || self->handleBack();
                                     }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    rx::listen(this, _container, overwriteTypeProvider(_profileId),
               [this](const OverwriteType&) { rebuild(); });
    // Kept loaded while the page shows: the editors read the profile's names from it.
    rx::listen(this, _container, clashConfigProvider(_profileId),
               [](const rx::AsyncValue<ClashConfig>&) {});
    // First fill. It comes last because rebuild touches the cards, the description and the content
    // slot, and the last two pointers are unset until created above.
    rebuild();
}

// _container is only a reference, so the global state is asked first whether a container still
// exists; without that check a page destroyed after the container would read through a dangling
// reference.
OverwriteView::~OverwriteView() {
    // A changed kind, script or rule of the current profile reaches the core.
    if (globalState().hasContainer())
        _container.read(setupActionProvider.notifier())->autoApplyProfile();
}

// Only the standard editor has a say in going back. With another kind shown, or no content, the
// cast gives null and the answer is true.
bool OverwriteView::handleBack() const {
    if (auto* standard = qobject_cast<StandardContent*>(_content.data()))
        return standard->handleBack();
    return true;
}

// Brings the page in line with the stored kind. Cards and description are refreshed on every call,
// the editor only when the kind differs from the one shown.
void OverwriteView::rebuild() {
    const OverwriteType type = _container.read(overwriteTypeProvider(_profileId));
    for (int i = 0; i < _cards.size(); ++i)
        _cards.at(i)->setSelected(kOverwriteKinds[i].type == type);
    const AppLocalizations texts;
    for (const OverwriteKind& kind : kOverwriteKinds) {
        if (kind.type == type)
            _description->setText((texts.*kind.description)());
    }
    // Keeps the present editor, and whatever state it holds, when the kind is unchanged. On the
    // first call _content is still null, so an editor is built even though _shownType already
    // starts as standard.
    if (_built && type == _shownType && _content)
        return;
    _built = true;
    _shownType = type;
    // The old editor is destroyed later from the event loop, as this call may stem from an event
    // still being handled. Until then it remains in the slot's layout, where hiding it makes it
    // take no space beside its successor.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    QWidget* content = nullptr;
    switch (type) {
        case OverwriteType::standard:
            content = new StandardContent(_profileId);
            break;
        case OverwriteType::script:
            content = new ScriptContent(_profileId);
            break;
        case OverwriteType::custom:
            content = new CustomContent(_profileId);
            break;
    }
    // The custom content fills the rest of the page, its banner at the bottom.
    auto* column =
        static_cast<QVBoxLayout*>(_contentSlot->parentWidget()->parentWidget()->layout());
    // Exactly one of the slot and the trailing stretch gets the spare height: custom gives 1 and
    // 0, the other kinds 0 and 1, which keeps their content at the top. The column is reached as
    // the layout of the slot's parent, so the slot must remain a direct child of the body.
    const bool fills = type == OverwriteType::custom;
    column->setStretch(column->indexOf(_contentSlot->parentWidget()), fills ? 1 : 0);
    column->setStretch(column->count() - 1, fills ? 0 : 1);
    _contentSlot->addWidget(content);
    _content = content;
}

// Leaves the widgets alone: it stores a copy of the profile with only the kind replaced, and the
// page follows through the listener on overwriteTypeProvider.
void OverwriteView::_handleChangeType(OverwriteType type) {
    _container.read(profilesProvider.notifier())
        ->updateProfile(_profileId, [type](const Profile& profile) {
            Profile next = profile;
            next.overwriteType = type;
            return next;
        });
}

// Looks the profile up at the moment of the press and does nothing when it no longer exists. The
// wait for the page is detached, so the click handler returns at once.
void OverwriteView::_handlePreview() {
    const std::optional<Profile> profile = _container.read(profileProvider(_profileId));
    if (!profile)
        return;
    auto pushed = BaseNavigator::push<QString>(this, PreviewProfileView(*profile));
    detach(awaitOverwritePage(std::move(pushed)), QStringLiteral("OverwriteView.preview"));
}

}  // namespace ostrune

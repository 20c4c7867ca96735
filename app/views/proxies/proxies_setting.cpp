/*
 * Builds the settings sheet of the proxies page as a column of titled sections, each bound to one
 * field of ProxiesStyleProps. Pressing a card writes its value through store(), and the provider
 * then reports the new props to the sections. Each section reduces the props to an integer key and
 * rebuilds its cards only when that key has changed, which also moves the selected mark. No
 * section tells another about a change: the icon section follows the layout type through the
 * provider alone.
 */
#include "views/proxies/proxies_setting.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "widgets/card/info.h"
#include "widgets/card/setting_info_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/list/sections.h"

namespace ostrune {

namespace {

// Without loaded texts the key itself becomes the label.
QString settingText(const char* key) {
    const AppLocalizations* texts = AppLocalizations::current();
    return texts ? texts->byKey(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

// One choice of a section: its label, its icon for info cards, and the value it stands for.
template <typename V>
struct Choice {
    // A key for settingText, not text ready to show.
    const char* label;
    // Read by infoCards only; textCards ignores it.
    const char* icon;
    V value;
};

// Applies a change to a copy of the current props and hands the whole copy back, so a caller sets
// one field and the others keep their values. The inner lambda captures by reference and therefore
// relies on update() running it before store() returns.
void store(const std::function<void(ProxiesStyleProps&)>& change) {
    globalState()
        .container()
        .read(proxiesStyleSettingProvider.notifier())
        ->update([&](ProxiesStyleProps props) {
            change(props);
            return props;
        });
}

// A titled block whose row of cards is built again when the watched field changes.
class StyleSection final : public QWidget {
public:
    using Build = std::function<QList<QWidget*>(const ProxiesStyleProps&)>;
    using Key = std::function<int(const ProxiesStyleProps&)>;

    // The key function picks what the section depends on, and the build function makes its cards.
    // A key must cover everything its build function reads, or a change would leave old cards
    // standing. An example is the icon section, whose key also takes in the layout type.
    StyleSection(QString objectName, QString title, bool isFirst, Key key, Build build)
        : _title(std::move(title)),
          _isFirst(isFirst),
          _key(std::move(key)),
          _build(std::move(build)) {
        setObjectName(objectName);
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(0);
        rx::watch(this, globalState().container(), proxiesStyleSettingProvider,
                  [this](const ProxiesStyleProps& props) {
                      const int key = _key(props);
                      // The provider reports changes of any style field, so most sections find
                      // their key unchanged and keep their cards and scroll position. The _shown
                      // flag forces the first build whatever the key is, so the starting value of
                      // _current needs no special meaning.
                      if (_shown && key == _current)
                          return;
                      _shown = true;
                      _current = key;
                      rebuild(props);
                  });
    }

private:
    // Empties the column, then fills it again from the given props. The title is rebuilt along
    // with the cards, since generateSection returns both as parts of one list.
    void rebuild(const ProxiesStyleProps& props) {
        while (QLayoutItem* item = _column->takeAt(0)) {
            // Pressing a card leads through store() back to this section, so the card being
            // removed may still be inside its own press callback. Deleting it later lets that
            // callback finish first.
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            // takeAt hands over the layout item, and deleting the item does not delete its widget,
            // so both need their own release.
            delete item;
        }
        const QList<QWidget*> cards = _build(props);
        // No cards means the section does not apply at present. Hiding it also removes its title
        // and the room it takes in the sheet.
        if (cards.isEmpty()) {
            hide();
            return;
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 16, 0);
        line->setSpacing(16);
        // The cards arrive without a parent; adding them to the row's layout makes the row their
        // owner.
        for (QWidget* card : cards)
            line->addWidget(card);
        // The row is stretched to at least the viewport's width, so this takes up the spare room
        // and keeps the cards at the left at their own size.
        line->addStretch(1);
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("proxiesSettingRow"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->viewport()->setAutoFillBackground(false);
        row->setAutoFillBackground(false);
        scroller->setWidget(row);
        // With the vertical bar off, a lower scroller would cut the cards without any sign of it,
        // so it is given exactly the row's height. A row that is too wide still scrolls sideways.
        scroller->setFixedHeight(row->sizeHint().height());
        for (QWidget* part : generateSection({scroller}, _isFirst, _title))
            _column->addWidget(part);
        show();
    }

    QString _title;
    bool _isFirst;
    Key _key;
    Build _build;
    QVBoxLayout* _column;
    bool _shown = false;
    int _current = -1;
};

// Makes one card per choice and marks the one equal to current. The setter is a plain function
// pointer, so callers can pass only lambdas without captures.
template <typename V>
QList<QWidget*> infoCards(const QList<Choice<V>>& choices, V current,
                          void (*set)(ProxiesStyleProps&, V)) {
    QList<QWidget*> cards;
    for (const Choice<V>& choice : choices) {
        // Copied because the callers pass a temporary list, which is gone long before a card is
        // pressed.
        const V value = choice.value;
        auto* card = new SettingInfoCard(
            Info{settingText(choice.label), QString::fromLatin1(choice.icon)}, value == current,
            [set, value] { store([&](ProxiesStyleProps& props) { set(props, value); }); });
        card->setObjectName(QStringLiteral("proxiesSettingChoice"));
        cards << card;
    }
    return cards;
}

// The same as infoCards, but for cards with a label and no icon.
template <typename V>
QList<QWidget*> textCards(const QList<Choice<V>>& choices, V current,
                          void (*set)(ProxiesStyleProps&, V)) {
    QList<QWidget*> cards;
    for (const Choice<V>& choice : choices) {
        const V value = choice.value;
        auto* card = new SettingTextCard(settingText(choice.label), value == current, [set, value] {
            store([&](ProxiesStyleProps& props) { set(props, value); });
        });
        card->setObjectName(QStringLiteral("proxiesSettingChoice"));
        cards << card;
    }
    return cards;
}

}  // namespace

ProxiesSetting::ProxiesSetting(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("proxiesSetting"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);
    column->addWidget(_buildStyleSetting());
    column->addWidget(_buildSortSetting());
    column->addWidget(_buildLayoutSetting());
    column->addWidget(_buildSizeSetting());
    column->addWidget(_buildGroupStyleSetting());
    // Keeps the sections together at the top when the sheet is taller than they are.
    column->addStretch(1);
    setWidget(content);
}

// The only section built as the first one. Its field, the type, also decides whether the icon
// section appears.
QWidget* ProxiesSetting::_buildStyleSetting() {
    return new StyleSection(
        QStringLiteral("proxiesSettingStyle"), settingText("style"), true,
        [](const ProxiesStyleProps& p) { return int(p.type); },
        [](const ProxiesStyleProps& p) {
            return infoCards<ProxiesType>(
                {{"tab", "view_carousel", ProxiesType::tab}, {"list", "list", ProxiesType::list}},
                p.type, [](ProxiesStyleProps& props, ProxiesType v) { props.type = v; });
        });
}

QWidget* ProxiesSetting::_buildSortSetting() {
    return new StyleSection(
        QStringLiteral("proxiesSettingSort"), settingText("sort"), false,
        [](const ProxiesStyleProps& p) { return int(p.sortType); },
        [](const ProxiesStyleProps& p) {
            return infoCards<ProxiesSortType>(
                {{"defaultText", "sort", ProxiesSortType::none},
                 {"delay", "network_ping", ProxiesSortType::delay},
                 {"name", "sort_by_alpha", ProxiesSortType::name}},
                p.sortType,
                [](ProxiesStyleProps& props, ProxiesSortType v) { props.sortType = v; });
        });
}

QWidget* ProxiesSetting::_buildLayoutSetting() {
    return new StyleSection(
        QStringLiteral("proxiesSettingLayout"), settingText("layout"), false,
        [](const ProxiesStyleProps& p) { return int(p.layout); },
        [](const ProxiesStyleProps& p) {
            return textCards<ProxiesLayout>(
                {{"loose", "", ProxiesLayout::loose},
                 {"standard", "", ProxiesLayout::standard},
                 {"tight", "", ProxiesLayout::tight}},
                p.layout, [](ProxiesStyleProps& props, ProxiesLayout v) { props.layout = v; });
        });
}

QWidget* ProxiesSetting::_buildSizeSetting() {
    return new StyleSection(
        QStringLiteral("proxiesSettingSize"), settingText("size"), false,
        [](const ProxiesStyleProps& p) { return int(p.cardType); },
        [](const ProxiesStyleProps& p) {
            return textCards<ProxyCardType>(
                {{"expand", "", ProxyCardType::expand},
                 {"shrink", "", ProxyCardType::shrink},
                 {"min", "", ProxyCardType::min}},
                p.cardType, [](ProxiesStyleProps& props, ProxyCardType v) { props.cardType = v; });
        });
}

QWidget* ProxiesSetting::_buildGroupStyleSetting() {
    return new StyleSection(
        QStringLiteral("proxiesSettingIconStyle"), settingText("iconStyle"), false,
        // Shown with the list layout only.
        [](const ProxiesStyleProps& p) {
            // The tab layout gets one fixed key. Say the icon style converts to 1: switching from
            // list to tab changes the key from 1 to -2, which rebuilds to no cards and hides the
            // section; switching back gives 1 again and brings the cards back. While the tab
            // layout is on, icon style changes cause no rebuild.
            return p.type == ProxiesType::list ? int(p.iconStyle) : -2;
        },
        [](const ProxiesStyleProps& p) {
            // Must test the same condition as the key above, or the section could stay visible in
            // the wrong layout.
            if (p.type != ProxiesType::list)
                return QList<QWidget*>{};
            return textCards<ProxiesIconStyle>(
                {{"none", "", ProxiesIconStyle::none},
                 {"standard", "", ProxiesIconStyle::standard},
                 {"onlyIcon", "", ProxiesIconStyle::icon}},
                p.iconStyle,
                [](ProxiesStyleProps& props, ProxiesIconStyle v) { props.iconStyle = v; });
        });
}

}  // namespace ostrune

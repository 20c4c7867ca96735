/*
 * Builds the header card of one group and keeps its description in step with the member selected
 * for that group. Fold changes and scroll requests are only reported to the list through
 * callbacks; the header never changes its own fold state, so a different state takes a new header.
 * The list can hand the header another group through rebind, which replaces only what differs.
 * Running tests are marked by group name in a set shared between headers, so a mark does not
 * depend on the header that set it.
 */
#include "views/proxies/proxies_list_header.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "providers/proxy_selection.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/emoji_text.h"
#include "theme/num_ext_scale.h"
#include "views/proxies/delay_test.h"
#include "views/proxies/proxies_common.h"
#include "widgets/card/common_card.h"
#include "widgets/common/common_expand_icon.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/material/icon_button.h"

namespace ostrune {

namespace {

// The group's icon on a rounded square in the secondary-container colour.
class HeaderIconBox final : public QWidget {
public:
    // The layout makes the icon a child of this box, so deleting the box deletes the icon too.
    HeaderIconBox(QWidget* icon, double side, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(int(side), int(side));
        auto* layout = new QHBoxLayout(this);
        const int inset = int(NumExt::ap(6));
        layout->setContentsMargins(inset, inset, inset, inset);
        layout->addWidget(icon, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& scheme = AppTheme::of(this).colorScheme;
        QColor fill = scheme.color(&ColorRoles::secondaryContainer);
        // Falls back to the secondary colour when the container colour is missing or fully
        // transparent, since the box would otherwise be invisible.
        if (!fill.isValid() || fill.alpha() == 0)
            fill = scheme.color(&ColorRoles::secondary);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

IconButton* smallButton(IconButtonKind kind, const QString& icon, double size) {
    auto* button = new IconButton(kind, icon);
    button->setIconSize(size);
    button->setCompact(true);
    button->setPadding(2, 2);
    return button;
}

}  // namespace

// A null set of marks is replaced by a private empty one, so _testing can be used everywhere
// without a null check.
ProxiesListHeader::ProxiesListHeader(Group group, GroupCallback onChange,
                                     GroupCallback onScrollToSelected, bool isExpand,
                                     bool enterAnimation, ProxiesTestingMarks testing,
                                     QWidget* parent)
    : QWidget(parent),
      _group(std::move(group)),
      _onChange(std::move(onChange)),
      _onScrollToSelected(std::move(onScrollToSelected)),
      _isExpand(isExpand),
      _testing(testing ? std::move(testing) : std::make_shared<QSet<QString>>()) {
    setObjectName(QStringLiteral("proxiesListHeader"));
    const AppTheme& theme = AppTheme::of(this);
    const ProxiesLineHeights lines = ProxiesLineHeights::current();
    // The content row: the header's height less the card's insets.
    const double rowHeight = listHeaderHeightOf(lines) - 24;

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    _row = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Kept so that rebind can build a replacement icon of the same size.
    _iconHeight = rowHeight;
    _icon = _buildIcon(rowHeight);
    if (_icon) {
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        row->addSpacing(16);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _name = new EmojiText(_group.name, theme.textTheme.titleMedium, 1, TextOverflow::ellipsis);
    _name->setObjectName(QStringLiteral("proxiesListHeaderName"));
    TextStyle light = theme.textTheme.labelMedium;
    // A style without its own colour takes onSurface; either way the text is drawn at 60% opacity.
    QColor lightColor = light.color.value_or(theme.colorScheme.color(&ColorRoles::onSurface));
    lightColor.setAlphaF(0.6f);
    light.color = lightColor;
    _desc = new EmojiText(QString(), light, 1, TextOverflow::ellipsis);
    _desc->setObjectName(QStringLiteral("proxiesListHeaderDesc"));
    column->addWidget(_name);
    column->addWidget(_desc);
    row->addLayout(column, 1);

    QPointer<ProxiesListHeader> self(this);
    // The locate and test buttons exist only in an expanded header, so code that touches _test
    // checks it for null.
    if (_isExpand) {
        _locate = smallButton(IconButtonKind::standard, QStringLiteral("gps_fixed"), 19);
        _locate->setObjectName(QStringLiteral("proxiesListHeaderLocate"));
        connect(_locate, &QAbstractButton::clicked, this, [this] {
            if (_onScrollToSelected)
                _onScrollToSelected(_group.name);
        });
        _test = smallButton(IconButtonKind::standard, QStringLiteral("network_ping"), 20);
        _test->setObjectName(QStringLiteral("proxiesListHeaderTest"));
        connect(_test, &QAbstractButton::clicked, this,
                [this] { detach(_delayTest(), QStringLiteral("proxiesListHeaderTest")); });
        // The group may already be under test from an earlier header, so the button starts out
        // matching the shared mark.
        _test->setEnabled(!isTesting());
        row->addWidget(_locate, 0, Qt::AlignVCenter);
        row->addSpacing(2);
        row->addWidget(_test, 0, Qt::AlignVCenter);
    }
    row->addSpacing(6);
    _expand = smallButton(IconButtonKind::tonal, QString(), 24);
    _expand->setObjectName(QStringLiteral("proxiesListHeaderExpand"));
    _expandIcon = new CommonExpandIcon(_isExpand, _expand);
    // The icon lies on top of the button and would otherwise take the clicks meant for it.
    _expandIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The size is fixed first because centring the 24-pixel icon reads it: in a button 28 wide the
    // icon starts at x = 2.
    _expand->setFixedSize(_expand->sizeHint());
    _expandIcon->setGeometry(
        QRect(QPoint(), _expandIcon->sizeHint())
            .translated((_expand->width() - 24) / 2, (_expand->height() - 24) / 2));
    connect(_expand, &QAbstractButton::clicked, this, [this] { _handleChange(); });
    row->addWidget(_expand, 0, Qt::AlignVCenter);

    CommonCardOptions options;
    // A press anywhere on the card does the same as the expand button.
    options.onPressed = [self] {
        if (self)
            self->_handleChange();
    };
    options.enterAnimation = enterAnimation;
    options.radius = NumExt::ap(18);
    // The 12 above and 12 below are the 24 taken off the header height for rowHeight: a header of
    // 70 leaves 46 for the content. Change them together.
    options.padding = QMargins(16, 12, 16, 12);
    _card = new CommonCard(CommonCardType::filled, content, std::move(options));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_card);

    // Comes after _desc is created, because the watch callback writes to it.
    watchSelected();
}

// The watch is tied to one group name, so the old one is deleted first; otherwise a change in the
// former group would overwrite this header's description.
void ProxiesListHeader::watchSelected() {
    delete _selectedWatch;
    _selectedWatch =
        rx::watch(this, globalState().container(), selectedProxyNameProvider(_group.name),
                  [this](const std::optional<QString>& name) {
                      _selected = name.value_or(QString()).trimmed();
                      updateDesc();
                  });
}

// An equal group returns early. The differences are worked out before _group is overwritten, as
// the old values are gone afterwards.
void ProxiesListHeader::rebind(Group group) {
    if (group == _group)
        return;
    const bool otherIcon = group.icon != _group.icon;
    const bool otherName = group.name != _group.name;
    _group = std::move(group);
    if (otherIcon && _icon) {
        QWidget* icon = _buildIcon(_iconHeight);
        // The new icon takes the old one's place in the row, so the spacing after it stays as it
        // was.
        _row->replaceWidget(_icon, icon);
        delete _icon;
        _icon = icon;
    }
    // A new name needs a new watch on the selection. With the same name the watch still fits, but
    // the type may have changed, so the text is built again.
    if (otherName) {
        _name->setText(_group.name);
        watchSelected();
    } else {
        updateDesc();
    }
    // The mark belongs to the group, not to the header, so the button has to be set again for the
    // group now shown.
    if (_test)
        _test->setEnabled(!isTesting());
}

bool ProxiesListHeader::isTesting() const {
    return _testing->contains(_group.name);
}

// Gives the type alone when nothing is selected, otherwise the type, a dot and the member's name.
void ProxiesListHeader::updateDesc() {
    QString text = enumName(_group.type);
    if (!_selected.isEmpty())
        text += QStringLiteral(" · ") + _selected;
    _desc->setText(text);
}

// The style setting is read at each call. The result is null for the none style, and the caller
// places the widget.
QWidget* ProxiesListHeader::_buildIcon(double height) {
    const ProxiesIconStyle style =
        globalState().container().read(proxiesStyleSettingProvider).iconStyle;
    switch (style) {
        case ProxiesIconStyle::none:
            return nullptr;
        case ProxiesIconStyle::standard: {
            auto* icon = new CommonTargetIcon(_group.icon);
            // The icon is smaller than its box by 12 before scaling: a height of 46 leaves 34 for
            // NumExt::ap. The lower bound of 1 keeps the size positive for tiny heights.
            const int side = int(std::max(1.0, NumExt::ap(height - 12)));
            icon->setFixedSize(side, side);
            auto* box = new HeaderIconBox(icon, height);
            box->setObjectName(QStringLiteral("proxiesListHeaderIconStandard"));
            return box;
        }
        case ProxiesIconStyle::icon: {
            auto* icon = new CommonTargetIcon(_group.icon);
            const int side = int(std::max(1.0, NumExt::ap(height - 8)));
            icon->setFixedSize(side, side);
            icon->setObjectName(QStringLiteral("proxiesListHeaderIconOnly"));
            return icon;
        }
    }
    return nullptr;
}

void ProxiesListHeader::_handleChange() {
    if (_onChange)
        _onChange(_group.name);
}

// The name and the shared set are copied into locals, so the mark can be removed even if the
// header is destroyed or shows another group when the batch ends.
QCoro::Task<> ProxiesListHeader::_delayTest() {
    if (isTesting())
        co_return;
    const QString name = _group.name;
    ProxiesTestingMarks testing = _testing;
    // Set before the first co_await, so a second press finds the mark and returns.
    testing->insert(name);
    QPointer<ProxiesListHeader> self(this);
    if (_test)
        _test->setEnabled(false);
    // The members are taken from the groups as the page shows them at the time of the press, so
    // those hidden by the search are not tested. If the group is no longer shown, the list stays
    // empty and the header's own test URL is used.
    QList<Proxy> members;
    std::optional<QString> testUrl = _group.testUrl;
    for (const Group& shown : getCurrentGroups()) {
        if (shown.name == name) {
            members = shown.all;
            testUrl = shown.testUrl;
        }
    }
    try {
        co_await delayTest(std::move(members), std::move(testUrl));
    } catch (...) {
        // The batch reports its own failures; the mark goes whatever happened.
    }
    // Removed before the button is enabled, so a press right afterwards is not turned away by a
    // stale mark.
    testing->remove(name);
    // The list may have given this header to another group meanwhile.
    if (self && self->_test && self->_group.name == name)
        self->_test->setEnabled(true);
}

}  // namespace ostrune

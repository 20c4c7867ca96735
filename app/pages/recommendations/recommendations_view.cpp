/*
 * Lists the stored recommendations as cards with buttons to open, edit and delete each one. Data
 * runs one way: the watch set up in the constructor passes the list to setItems, which rebuilds
 * the cards through buildRows and buildRow. The buttons do not touch the cards; editing and
 * deleting change beginnerHomeProvider, and the watch brings the new list back. Showing the page
 * can rebuild the cards too, as their colours and text styles are read from the theme while they
 * are built.
 */
#include "pages/recommendations/recommendations_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "custom/beginner/home_rules.h"
#include "pages/recommendations/recommendation_editor.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/tooltip_text.h"
#include "widgets/card/common_card.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

constexpr int kRowGap = 12;
// Clear of the bottom of the window, as the other pages' lists.
constexpr int kListBottom = 88;

// Joins only the parts that are there: address A and remark B give "A · B", a remark alone gives
// "B", and neither gives an empty string, for which buildRow leaves the line out.
QString recommendationSubtitle(const RecommendationItem& item) {
    QStringList parts;
    if (!item.url.isEmpty())
        parts << item.url;
    if (!item.remark.isEmpty())
        parts << item.remark;
    return parts.join(QStringLiteral(" · "));
}

// The button has no parent yet; the caller passes it on to a layout or the scaffold. The object
// name tells the action and not the entry, so it repeats from card to card.
IconButton* recommendationAction(const char* icon, const QString& tooltip, const char* name) {
    auto* button = new IconButton(IconButtonKind::standard, QString::fromLatin1(icon));
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tooltip);
    return button;
}

}  // namespace

void _removeRecommendation(rx::Container& container, int index) {
    const QList<RecommendationItem> items = container.read(beginnerHomeProvider).recommendations;
    // removeAt needs a position inside the list. Testing before the update also keeps the message
    // below from showing when nothing was removed, as for index 2 in a list of two.
    if (index < 0 || index >= items.size())
        return;
    container.read(beginnerHomeProvider.notifier())
        ->update([index](const BeginnerHomeProps& props) {
            BeginnerHomeProps next = props;
            next.recommendations.removeAt(index);
            return next;
        });
    globalState().showNotifier(QStringLiteral("已删除推荐"));
}

RecommendationsView::RecommendationsView(QWidget* parent) : QWidget(parent) {
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("recommendationsList"));
    // Ties the width of the content to the viewport, so long texts are cut to the window instead
    // of making the list scroll sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    _content = new QWidget;
    _content->setAutoFillBackground(false);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(16, 16, 16, kListBottom);
    _column->setSpacing(kRowGap);
    // The one lasting item of the column. Cards are inserted at 0, 1, 2 and so on, which always
    // leaves the stretch behind them.
    _column->addStretch(1);
    _scroll->setWidget(_content);

    _addButton = recommendationAction("add", QStringLiteral("新增推荐"), "addRecommendation");
    connect(_addButton, &QAbstractButton::clicked, this, [this] {
        detach(showRecommendationEditor(this), QStringLiteral("recommendation editor"));
    });

    CommonScaffold view;
    view.title = QStringLiteral("推荐");
    view.isLoading = false;
    view.body = _scroll;
    view.actions << _addButton;
    _scaffold = new CommonScaffoldState(std::move(view), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    // Set up last, because setItems works on _column, which has to exist by then. The selector
    // narrows the settings to the list this page shows.
    rx::watch(this, globalState().container(),
              beginnerHomeProvider.select(
                  [](const BeginnerHomeProps& props) { return props.recommendations; }),
              [this](const QList<RecommendationItem>& items) { setItems(items); });
}

// A row destroyed elsewhere has turned its QPointer null and is left out.
QList<QWidget*> RecommendationsView::rows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& row : _rows) {
        if (row)
            out << row;
    }
    return out;
}

// Cards can exist before the first show, since the watch starts in the constructor. The themes are
// compared by address only; _builtUnder is not dereferenced, so it may be stale without harm.
void RecommendationsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The texts take their colours from the theme the page is shown under.
    if (!_followsTheme)
        _followsTheme = AppTheme::dependOn(this, [this] { buildRows(); });
    // Built before the page stood under the window's theme: built again under it.
    if (!_built || _builtUnder != AppTheme::maybeOf(this))
        buildRows();
}

void RecommendationsView::setItems(QList<RecommendationItem> items) {
    _items = std::move(items);
    buildRows();
}

// Replaces every card, even for a small change, because each card's buttons carry its position:
// once entry 0 is removed, all later ones move up by one.
void RecommendationsView::buildRows() {
    for (const QPointer<QWidget>& row : std::as_const(_rows)) {
        if (row) {
            // The rebuild may come from a click on a button inside this very card, so the card is
            // destroyed later, from the event loop, and not while its button is still signalling.
            // Hiding it at once takes it out of the layout's space, so old and new cards do not
            // show together.
            row->hide();
            row->deleteLater();
        }
    }
    _rows.clear();
    // Hidden old cards may still be in the column here. New ones go in front of them: two old and
    // three new give new 0, 1, 2, then old 0, 1, then the stretch.
    for (int i = 0; i < _items.size(); ++i) {
        QWidget* row = buildRow(i, _items.at(i));
        // Above the stretch that keeps the cards at the top.
        _column->insertWidget(i, row);
        _rows << row;
    }
    _built = true;
    _builtUnder = AppTheme::maybeOf(this);
}

QWidget* RecommendationsView::buildRow(int index, const RecommendationItem& item) {
    const AppTheme& theme = AppTheme::of(this);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(16);
    auto* globe = new MaterialIcon(QStringLiteral("public"));
    globe->setColor(theme.colorScheme.color(&ColorRoles::onSurfaceVariant));
    row->addWidget(globe, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // Names and addresses are the user's or an archive's text: drawn as characters, elided.
    auto* title = new TooltipText(
        TextElement{.data = item.name, .style = theme.textTheme.titleMedium, .maxLines = 1});
    title->setObjectName(QStringLiteral("recommendationTitle"));
    // An ignored width hint keeps a long name from widening the card; the title takes the width it
    // is given.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(title);
    const QString subtitleText = recommendationSubtitle(item);
    if (!subtitleText.isEmpty()) {
        // A copy, so the new colour does not reach the theme's own style.
        TextStyle style = theme.textTheme.bodyMedium;
        style.color = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
        auto* subtitle =
            new TooltipText(TextElement{.data = subtitleText, .style = style, .maxLines = 1});
        subtitle->setObjectName(QStringLiteral("recommendationSubtitle"));
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(subtitle);
    }
    // The texts get all the width left over, which pushes the buttons to the right edge.
    row->addLayout(texts, 1);

    QPointer<RecommendationsView> self(this);
    auto* open = recommendationAction("open_in_new", QStringLiteral("打开"), "openRecommendation");
    // An address stored before the rule (older settings, a restored archive) that opening a
    // link refuses stays listed, but its button says why instead of failing without a word.
    if (!beginner::isOpenableRecommendationUrl(item.url)) {
        open->setEnabled(false);
        open->setToolTip(QStringLiteral("只能打开 http 或 https 网址"));
    }
    // Copied for the handler, because item refers into _items, which setItems replaces while cards
    // from before can still exist.
    const QString url = item.url.trimmed();
    connect(open, &QAbstractButton::clicked, this,
            [url] { detach(globalState().openUrl(url), QStringLiteral("open recommendation")); });
    auto* edit = recommendationAction("edit", QStringLiteral("编辑"), "editRecommendation");
    connect(edit, &QAbstractButton::clicked, this, [self, index] {
        if (self)
            detach(showRecommendationEditor(self, index), QStringLiteral("recommendation editor"));
    });
    auto* remove =
        recommendationAction("delete_outline", QStringLiteral("删除"), "deleteRecommendation");
    // The position stays right for as long as the card is shown, since each new list brings new
    // cards with new positions.
    connect(remove, &QAbstractButton::clicked, this,
            [index] { _removeRecommendation(globalState().container(), index); });
    row->addWidget(open, 0, Qt::AlignVCenter);
    row->addWidget(edit, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);

    // The name follows the position, "recommendation_0" for the first card, and so passes to
    // another entry when the list shifts.
    auto* card = new CommonCard(CommonCardType::plain, content);
    card->setObjectName(QStringLiteral("recommendation_%1").arg(index));
    return card;
}

}  // namespace ostrune

/*
 * Shows the nodes a lane can use as a custom-painted list and hands the tapped one back as the
 * sheet's result. Provider changes only schedule work: scheduleRefresh folds them into one queued
 * refresh, which rebuilds _rows, resets the model and fits the height. The model and the row
 * delegate keep no copy of the rows but read the sheet's _rows, so that list and the model must
 * change together. A speed test writes nothing into the rows itself; new delays come back through
 * the same listeners.
 */
#include "custom/ui/sheets/lane_node_sheet.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "widgets/navigation/modal_bottom_sheet_route.h"
#include "widgets/scope/sheet_context.h"

namespace ostrune {

namespace {

// Used both for the delegate's size hint and for the list height in fitHeight; if the two
// differed, the list would end in a cut row or a gap.
constexpr int kLaneRowHeight = 56;

// Only US has its own flag here; other countries share the globe and are told apart by the code in
// the subtitle.
QString laneLeading(const SmartProxyCandidate& candidate) {
    return candidate.countryCode == QStringLiteral("US") ? QStringLiteral("🇺🇸")
                                                         : QStringLiteral("🌐");
}

}  // namespace

// A thin adapter over the sheet's _rows. It stores only the sheet pointer and is the sheet's
// child.
class LaneNodeSheet::Model final : public QAbstractListModel {
public:
    explicit Model(LaneNodeSheet* sheet) : QAbstractListModel(sheet), _sheet(sheet) {}
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is itself a row, and rows of a flat list have no children.
        return parent.isValid() ? 0 : int(_sheet->_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Gives the bare node name; the painted row comes from the delegate, which reads the rows
        // directly.
        if (role == Qt::DisplayRole && index.isValid() && index.row() < _sheet->_rows.size())
            return _sheet->_rows[index.row()].candidate.proxyName;
        return {};
    }
    // Called once _rows already holds the new list. The reset makes the view drop its old indexes
    // and ask for the row count again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    LaneNodeSheet* _sheet;
};

namespace {

// Paints a row as flag, two lines of text and delay. It refers to the sheet's list instead of
// copying it, so a refresh needs no new delegate.
class LaneRowDelegate final : public QStyledItemDelegate {
public:
    LaneRowDelegate(QWidget* view, const QList<beginner::LaneRow>& rows)
        : QStyledItemDelegate(view), _view(view), _rows(rows) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, kLaneRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // There is no bounds check here: the index is valid because refresh resets the model right
        // after replacing the rows.
        const beginner::LaneRow& row = _rows[index.row()];
        // Theme and text styles are read on each paint, so a theme change shows with the next
        // repaint.
        const OstruneTheme theme = OstruneTheme::of(_view);
        const TextTheme& text = AppTheme::of(_view).textTheme;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, ostrune_look::withOpacity(theme.ink, 0.05));
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        QFont lead = text.bodyLarge.toFont();
        lead.setPixelSize(18);
        painter->setFont(lead);
        painter->setPen(theme.ink);
        const QRect leading(r.left(), r.top(), 28, r.height());
        painter->drawText(leading, Qt::AlignCenter, laneLeading(row.candidate));

        const QString delay = beginner::delayText(row.delay);
        QFont small = text.bodySmall.toFont();
        small.setPixelSize(12);
        // The delay is measured before the name is placed, since the name gets whatever width
        // remains. The 4 extra pixels keep the right-aligned text from touching its box edge.
        const int delayWidth = QFontMetrics(small).horizontalAdvance(delay) + 4;
        const QRect trailing(r.right() - delayWidth, r.top(), delayWidth, r.height());
        painter->setFont(small);
        painter->setPen(beginner::delayColor(_view, row.delay));
        painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, delay);

        // Leaves 12 pixels on both sides of the text. In a 400 pixel row, r runs from 16 to 383
        // and the flag ends at 43; with a delay box 40 wide starting at 343, the body starts at 55
        // and is 343 - 43 - 24 = 276 wide, ending at 330. Its height is 56 - 16 = 40, so name and
        // subtitle get 20 each.
        const QRect body(leading.right() + 12, r.top() + 8, trailing.left() - leading.right() - 24,
                         r.height() - 16);
        QFont title = text.bodyLarge.toFont();
        const QFontMetrics titleMetrics(title);
        painter->setFont(title);
        painter->setPen(theme.ink);
        // A line break inside the name becomes a blank, so that measuring, eliding and drawing all
        // deal with one line.
        const QString name =
            QString(row.candidate.proxyName).replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter->drawText(QRect(body.left(), body.top(), body.width(), body.height() / 2),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          titleMetrics.elidedText(name, Qt::ElideRight, body.width()));
        QFont sub = text.bodySmall.toFont();
        painter->setFont(sub);
        painter->setPen(theme.inkMuted);
        const QString subtitle =
            QString(row.candidate.countryCode + QStringLiteral(" · ") + row.candidate.groupName)
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter->drawText(
            QRect(body.left(), body.top() + body.height() / 2, body.width(), body.height() / 2),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(sub).elidedText(subtitle, Qt::ElideRight, body.width()));
        // Font, pen and render hint go back to what the view set, so they don't leak into the next
        // row.
        painter->restore();
    }

private:
    QWidget* _view;
    const QList<beginner::LaneRow>& _rows;
};

}  // namespace

// The widgets come first, then the listeners, then a direct refresh, because refresh uses the
// model, the list and the empty message.
LaneNodeSheet::LaneNodeSheet(rx::Container& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);

    auto* header = new QHBoxLayout();
    TextStyle titleStyle = text.titleMedium;
    titleStyle.fontSize = 16;
    titleStyle.fontWeight = 700;
    titleStyle.color = theme.ink;
    header->addWidget(beginner::sheetLabel(
                          QStringLiteral("选择专线节点（🇺🇸 美国适合 AI；流媒体按要解锁的地区选）"),
                          titleStyle, this),
                      1);
    // Idle and busy texts are the same, so a running test shows only by the spinner and the
    // disabled button.
    _test = new SheetTestButton(ButtonKind::text, QStringLiteral("测速"), QStringLiteral("测速"),
                                {}, this);
    // _candidates is read at the press, so the test covers the list of the latest refresh and not
    // the one known at construction.
    _test->setAction([this] { detach(_testAll(_candidates), "lane node test"); });
    // Keeps the button level with the first line when the title wraps.
    header->addWidget(_test, 0, Qt::AlignTop);
    column->addLayout(header);

    TextStyle hintStyle = text.bodySmall;
    hintStyle.fontSize = 12;
    hintStyle.color = theme.inkMuted;
    column->addWidget(beginner::sheetLabel(
        QStringLiteral("💡 点「测速」后按延迟从快到慢排序；AI 优先美国，别用很多人共用的机房节点"),
        hintStyle, this));

    TextStyle emptyStyle = text.bodyMedium;
    emptyStyle.color = theme.inkSoft;
    _empty = beginner::sheetLabel(
        QStringLiteral("暂无可识别国家的节点，请先在「日常代理」里测速或检查订阅"), emptyStyle,
        this);
    _empty->setObjectName(QStringLiteral("sheetMessage"));
    column->addWidget(_empty);

    _list = new QListView(this);
    _model = new Model(this);
    _list->setModel(_model);
    // Binds the delegate to the member itself; refresh may assign to _rows but the reference stays
    // good.
    _list->setItemDelegate(new LaneRowDelegate(_list, _rows));
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    // A click is the choice itself and closes the sheet, so no selection is kept.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row for all, which holds because the delegate's size hint is
    // constant.
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            choose(index.row());
    });
    column->addWidget(_list);

    const auto changed = [this](const auto&) { scheduleRefresh(); };
    // Serves as a signal only: refresh takes the candidates from the home controller, not from
    // this provider.
    rx::listen(this, container, smartProxyCandidatesProvider(std::nullopt), changed);
    rx::listen(this, container, groupsProvider, changed);
    rx::listen(this, container, selectedMapProvider, changed);
    rx::listen(this, container, delayDataSourceProvider, changed);
    rx::listen(this, container, appSettingProvider, changed);
    refresh();
}

// A row out of range yields an invalid index and so an empty rectangle.
QRect LaneNodeSheet::rowRect(int row) const {
    return _list->visualRect(_model->index(row, 0));
}

// Many changes in one turn of the event loop, such as a burst of delays, cost one rebuild. The
// queued call has the sheet as its context, so it is dropped if the sheet is destroyed first.
void LaneNodeSheet::scheduleRefresh() {
    if (_refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void LaneNodeSheet::refresh() {
    // Cleared before the work, so a change arriving during the rebuild queues another one.
    _refreshPending = false;
    const std::shared_ptr<BeginnerHomeController> home =
        _container.read(beginnerHomeControllerProvider);
    _candidates = home->laneAllCandidates();
    // One pass over the table by delayProvider's rule, under each candidate's group's URL.
    const QList<Group> groups = _container.read(groupsProvider);
    const beginner::DelayLookup lookup(groups, _container.read(selectedMapProvider),
                                       _container.read(delayDataSourceProvider),
                                       _container.read(appSettingProvider).testUrl);
    // Maps a group's name to its own test URL. A group without one, or a name not found, gives an
    // empty optional.
    QHash<QString, std::optional<QString>> groupUrls;
    for (const Group& group : groups)
        groupUrls.insert(group.name, group.testUrl);
    QList<beginner::LaneRow> rows;
    rows.reserve(_candidates.size());
    for (const SmartProxyCandidate& candidate : _candidates)
        rows.append(
            {candidate, lookup.delayOf(candidate.proxyName, groupUrls.value(candidate.groupName))});
    // Only the rows are sorted; _candidates keeps the controller's order, which is also the order
    // of the test.
    _rows = beginner::sortLaneRows(std::move(rows));
    _model->reset();
    // The message and the list exclude each other. This is settled before fitHeight, which asks
    // whether the list is visible.
    _empty->setVisible(_rows.isEmpty());
    _list->setVisible(!_rows.isEmpty());
    fitHeight();
}

// Gives the list the height of its rows, within what the sheet's limit leaves. In a window 800
// high the limit is 560; if the other parts take 160, 400 remain. Five rows want 5 * 56 + 4 = 284
// and get it, thirty want 1684 and get 400 and scroll. However little room there is, one row stays
// visible.
void LaneNodeSheet::fitHeight() {
    const QWidget* host = window();
    const int limit = int((host ? host->height() : 800) * kMaxHeightShare);
    // What the sheet needs besides the list: the hint minus the list's present height, which
    // counts only while the list is visible.
    const int chrome = sizeHint().height() - (_list->isVisible() ? _list->height() : 0);
    const int wanted = int(_rows.size()) * kLaneRowHeight + 4;
    _list->setFixedHeight(std::max(kLaneRowHeight, std::min(wanted, limit - std::max(0, chrome))));
    setMaximumHeight(limit);
    updateGeometry();
}

// fitHeight sets the maximum; until then it is the widget default and caps nothing.
QSize LaneNodeSheet::sizeHint() const {
    QSize size = QWidget::sizeHint();
    size.setHeight(std::min(size.height(), maximumHeight()));
    return size;
}

void LaneNodeSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the show the list does not count as visible, so the height from the constructor is
    // worked out again.
    fitHeight();
}

void LaneNodeSheet::endTesting() {
    _testing = false;
    _test->setTesting(false);
}

// Takes the candidates by value, because a refresh may replace the member while the test is
// suspended.
QCoro::Task<> LaneNodeSheet::_testAll(QList<SmartProxyCandidate> candidates) {
    if (_testing)
        co_return;
    _testing = true;
    _test->setTesting(true);
    // Made right after the flag is set, so each later exit ends the testing state, the early
    // return for an empty list included.
    SheetTestingGuard<LaneNodeSheet> guard(this, &LaneNodeSheet::endTesting);
    QList<BeginnerProxyTarget> targets;
    for (const SmartProxyCandidate& c : candidates)
        targets.append(BeginnerProxyTarget{.groupName = c.groupName,
                                           .proxyName = c.proxyName,
                                           .type = BeginnerProxyTargetType::manual});
    const std::shared_ptr<BeginnerHomeController> home =
        _container.read(beginnerHomeControllerProvider);
    if (targets.isEmpty())
        co_return;
    auto testing = home->testTargets(std::move(targets));
    // Nothing after this touches the sheet except the guard, which checks that it still exists, so
    // the sheet may be closed during a test.
    co_await std::move(testing);
}

void LaneNodeSheet::choose(int row) {
    if (row < 0 || row >= _rows.size())
        return;
    // The value in the std::any must be of the type showLaneNodeSheet names as its result.
    BuildContextExtension::safeNestedPop(this, std::any(_rows[row].candidate));
}

// The opener is held weakly; should it be gone when the builder runs, the sheet is made without a
// parent.
PopResult<SmartProxyCandidate> showLaneNodeSheet(QWidget* context) {
    return showModalBottomSheet<SmartProxyCandidate>(
        context,
        [opener = QPointer<QWidget>(context)] {
            // Made under the opener, so it takes the theme around the sheet at once.
            return new LaneNodeSheet(globalState().container(), opener.data());
        },
        // The sheet may rise to its own limit, above the default share.
        true);
}

}  // namespace ostrune

/*
 * Edits an icon URL, with a live preview beside the field and a list of matching stored records
 * below it. A change of text goes through the debouncer and then starts two independent jobs: a
 * database query that refills the list, and a file cache request whose path goes to
 * IconEditStateNotifier. The notifier drives one animation, and IconPreview follows its signal to
 * resize, load and repaint. Both jobs can finish late, so query results are matched against a
 * counter and the old stream is cancelled before a new one starts. The page closes by popping its
 * route with the chosen text.
 */
#include "views/overwrite/groups/icon_edit_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <cmath>

#include "actions/global_state.h"
#include "common/debouncer.h"
#include "common/string_extension.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "providers/services.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/motion/curve.h"
#include "theme/motion/curves.h"
#include "theme/tooltip_text.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/icon/common_image.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/icon/file_cache.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/text_field.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// The colour is left to the theme in force where the text is painted: rows are made before
// they join the page, whose theme may be the dark one.
TextStyle iconRecordTextStyle(TextStyle style) {
    style.color.reset();
    return style;
}

// The share of the editor height that sizeHint() asks for in a bottom sheet.
constexpr double kIconPageShare = 0.5;

// Shared by the field's row and the preview so that the two stay equally high. A line height of 24
// gives 52.
int iconRowHeight() {
    return static_cast<int>(std::ceil(currentMeasure().bodyLargeHeight() + 28));
}

// A single record is both start and end, so it must be tested first; three records give start,
// middle, end.
ItemPosition iconRecordPosition(int index, int count) {
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    return index == count - 1 ? ItemPosition::end : ItemPosition::middle;
}

// The preview: a square as high as the row, taking layoutFactor of its width and a gap of 12
// after it; the card with the image is scaled and faded with the state.
class IconPreview final : public QWidget {
public:
    // The first follow() fixes the size before any signal arrives, so an empty preview takes no
    // room beside the field.
    IconPreview(IconEditStateNotifier* state, std::function<QString()> text)
        : _state(state), _text(std::move(text)) {
        setObjectName(QStringLiteral("iconPreview"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(state, &IconEditStateNotifier::changed, this, [this] { follow(); });
        follow();
    }

    bool isSvg() const { return _isSvg; }
    bool hasImage() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_picture.isNull() || !_state->file())
            return;
        const int side = height();
        // The card grows from half size to full size. The curve may overshoot: a state scale of
        // 1.1 draws at 1.05, while opacity has to be clamped to the painter's range of 0 to 1.
        const double scale = 0.5 + 0.5 * _state->scale();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(_state->opacity(), 0.0, 1.0));
        // Scaling is done around the centre of the full square, not of the widget, which is
        // narrower than the square while the layout factor is still growing.
        painter.translate(side / 2.0, side / 2.0);
        painter.scale(scale, scale);
        painter.translate(-side / 2.0, -side / 2.0);
        const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(roles.surfaceContainerHighest));
        painter.drawRoundedRect(QRectF(0, 0, side, side), 20, 20);
        painter.drawPixmap(QRectF(8, 8, side - 16, side - 16), _picture, QRectF(_picture.rect()));
    }

private:
    // Runs on each animation step as well as on a new file, so the image is loaded only when the
    // path differs from the one shown.
    void follow() {
        const int side = iconRowHeight();
        const double factor = _state->layoutFactor();
        // The gap shrinks along with the square: at side 52, factor 1 gives 64 and factor 0.5
        // gives 32, so nothing is left over at 0.
        setFixedSize(static_cast<int>(std::round(factor * side + 12 * factor)), side);
        if (_state->file() != _shown) {
            _shown = _state->file();
            _picture = QPixmap();
            if (_shown) {
                // The format is judged by the URL in the field, not by the path of the cached
                // file.
                _isSvg = StringExtension::isSvg(_text());
                CommonImage image(*_shown, _isSvg);
                // Rendered at twice the drawn size and scaled down when painted: at side 52 the
                // image is 72 wide and fills 36.
                image.resize(QSize(side - 16, side - 16) * 2);
                // On an error the picture stays null and paintEvent() draws nothing.
                if (!image.hasError())
                    _picture = image.grab();
            }
        }
        update();
    }

    IconEditStateNotifier* _state;
    std::function<QString()> _text;
    std::optional<QString> _shown;
    QPixmap _picture;
    bool _isSvg = false;
};

// A filled card of radius 20 around the field.
class IconFieldCard final : public QWidget {
public:
    explicit IconFieldCard(QWidget* child) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(child, 1, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            QColor::fromRgba(AppTheme::of(this).colorScheme.roles.surfaceContainerHighest));
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }
};

}  // namespace

IconEditStateNotifier::IconEditStateNotifier(QWidget* owner) : QObject(owner) {
    _controller = new AnimationController(owner, std::chrono::milliseconds(kDurationMs));
    connect(_controller, &AnimationController::valueChanged, this, [this] { emit changed(); });
    connect(_controller, &AnimationController::statusChanged, this, [this](AnimationStatus status) {
        // The file is kept until the backward run ends, so the old image can fade out instead of
        // vanishing. The flag tells such a run from one that was overtaken by a newer file.
        if (status == AnimationStatus::dismissed && _dropPending) {
            _dropPending = false;
            _file.reset();
            emit changed();
        }
    });
}

void IconEditStateNotifier::setValue(std::optional<QString> file) {
    if (file) {
        // A newer file overtakes a run backwards: it is not dropped at its end.
        _dropPending = false;
        _file = std::move(file);
        emit changed();
        _controller->forward();
        return;
    }
    if (!_file)
        return;
    _dropPending = true;
    // At rest at 0 there is no run to play and so no end to wait for; the file is dropped here.
    if (_controller->value() <= 0 && !_controller->isAnimating()) {
        _dropPending = false;
        _file.reset();
        emit changed();
        return;
    }
    _controller->reverse();
}

// The first 60 percent of the run opens the space and the rest brings in the card, so the image
// does not appear before it has room. At value 0.3 the space is half way through its curve and
// opacity() has not started. Backwards the order is reversed.
double IconEditStateNotifier::layoutFactor() const {
    static const Interval curve(0.0, 0.6, Curves::easeInOut());
    return curve.transform(_controller->value());
}

double IconEditStateNotifier::opacity() const {
    static const Interval curve(0.6, 1.0, Curves::easeOutBack());
    return curve.transform(_controller->value());
}

double IconEditStateNotifier::scale() const {
    return opacity();
}

IconEditView::IconEditView(QString icon, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IconEditView"));
    _state = new IconEditStateNotifier(this);
    _field = new TextField(TextFieldBorder::borderless);
    _field->setObjectName(QStringLiteral("iconUrlField"));
    _field->setHint(AppLocalizations().iconUrl());
    _field->setInputKind(TextInputKind::url);
    _field->setText(icon);
    // Connected after setText(), so the initial text does not start a debounced search on top of
    // the direct one below.
    connect(_field, &TextField::textChanged, this, [this] { _handleInputChange(); });
    // The preview's callback holds a guarded pointer and answers with an empty string once the
    // field is gone.
    QPointer<TextField> field(_field);
    _preview = new IconPreview(_state, [field] { return field ? field->text() : QString(); });

    _body = new QWidget;
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(16, 16, 16, 20);
    column->setSpacing(0);
    auto* row = new QWidget;
    row->setFixedHeight(iconRowHeight());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(_preview);
    line->addWidget(new IconFieldCard(_field), 1);
    column->addWidget(row);
    _recordsArea = new QWidget;
    auto* records = new QVBoxLayout(_recordsArea);
    records->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_recordsArea, 1);
    setRecords({});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first search is not debounced: records and preview of the current text at once.
    _handleInputRealChange();
}

// Stops the cache request from outliving the page that asked for it.
IconEditView::~IconEditView() {
    if (_stream)
        _stream->cancel();
}

// Only a bottom sheet takes its height from the page: an editor height of 800 asks for 400.
// Elsewhere the hint is zero and the surroundings decide.
QSize IconEditView::sizeHint() const {
    if (SheetProvider::sheetTypeOf(this) != SheetType::bottomSheet)
        return {0, 0};
    return {0, static_cast<int>(ruleEditorViewHeight(this) * kIconPageShare)};
}

bool IconEditView::previewIsSvg() const {
    return static_cast<IconPreview*>(_preview)->isSvg();
}

void IconEditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page can be shown more than once, but the scaffold must take the body only once.
    if (_built)
        return;
    _built = true;
    QPointer<IconEditView> self(this);
    auto* scaffold = new AdaptiveSheetScaffold(_body, AppLocalizations().icon(), false, {}, [self] {
        if (self)
            self->popWith(self->_field->text());
    });
    scaffold->setObjectName(QStringLiteral("iconEditScaffold"));
    layout()->addWidget(scaffold);
}

void IconEditView::popWith(const QString& text) {
    // The result travels as a std::any holding a QString, so the receiver has to cast to exactly
    // that type.
    Navigator::popRouteOf(this, std::any(text));
}

void IconEditView::_handleInputChange() {
    QPointer<IconEditView> self(this);
    // Calls share one key, so quick typing ends in one search for the text as it stands when the
    // timer fires.
    debouncer().call(TimerKey(QString::fromLatin1(kSearchKey)), [self] {
        // A search due after the page has closed does nothing.
        if (self)
            self->_handleInputRealChange();
    });
}

void IconEditView::_handleInputRealChange() {
    _handleUpdateIconRecords();
    _getImageFormCache();
}

void IconEditView::_handleUpdateIconRecords() {
    setRecords({});
    // Numbers the search. If "a" is query 1 and "ab" query 2, a late answer to the first finds
    // _query at 2 and is discarded.
    const int query = ++_query;
    QPointer<IconEditView> self(this);
    Database* database = globalState().container().read(databaseProvider);
    if (!database)
        return;
    // The values are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    detach(
        [](QPointer<IconEditView> self, Database* database, QString text,
           int query) -> QCoro::Task<> {
            QList<IconRecord> found;
            try {
                auto asked = database->iconRecordsDao.query(std::move(text));
                found = co_await std::move(asked);
            } catch (...) {
                // A failed query leaves the list empty.
                co_return;
            }
            if (self && self->_query == query)
                self->setRecords(std::move(found));
        }(self, database, _field->text(), query),
        QStringLiteral("IconEditView.records"));
}

void IconEditView::_getImageFormCache() {
    // The old request is cancelled first, so a file for the previous text cannot arrive after the
    // preview has been cleared.
    if (_stream) {
        _stream->cancel();
        _stream.reset();
    }
    // Starts the fade-out of the old image. For empty text or text that is not a URL it ends
    // there; otherwise a new path turns the run forwards again, even midway.
    _state->setValue(std::nullopt);
    const QString text = _field->text();
    if (text.isEmpty() || !StringExtension::isUrl(text))
        return;
    QPointer<IconEditView> self(this);
    try {
        _stream =
            CacheManagerExt::getFileStreamV2(cacheManager(), text, {}, [self](const QString& path) {
                if (self)
                    self->_state->setValue(path);
            });
    } catch (const std::exception&) {
        // No file cache installed: no preview.
    }
}

void IconEditView::setRecords(QList<IconRecord> records) {
    _records = std::move(records);
    auto* layout = static_cast<QVBoxLayout*>(_recordsArea->layout());
    // takeAt() hands over the layout item but leaves the widget a child of the area, so the widget
    // is hidden at once and the item deleted separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppLocalizations texts;
    if (_records.isEmpty()) {
        auto* empty = new NullStatus(texts.noRecords(), new DataEmptyIllustration);
        empty->setObjectName(QStringLiteral("iconRecordsEmpty"));
        layout->addWidget(empty, 1);
        return;
    }
    layout->addWidget(new InfoHeader(Info{.label = texts.iconRecords()}));
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const int count = static_cast<int>(_records.size());
    for (int i = 0; i < count; ++i)
        rows->addWidget(_buildItem(i, count, _records.at(i)));
    // Keeps a short list at the top instead of spreading its rows over the height.
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    scroll->setWidget(column);
    // Must follow setWidget(), which turns background filling on for the widget it takes.
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

QWidget* IconEditView::_buildItem(int index, int count, const IconRecord& record) {
    auto* icon = new CommonTargetIcon(record.url);
    icon->setFixedSize(28, 28);
    auto* title = new TooltipText(
        TextElement{.data = record.url,
                    .style = iconRecordTextStyle(AppTheme::of(this).textTheme.bodyMedium),
                    .maxLines = 1});
    // A long URL must not widen the row; the title takes whatever width is left.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPointer<IconEditView> self(this);
    auto* item = new DecorationListItem(DecorationListItemProps{
        .title = title,
        .leading = icon,
        .onPressed =
            [self, url = record.url] {
                if (!self)
                    return;
                // This also schedules a debounced search, which checks for the page again when it
                // comes due.
                self->_field->setText(url);
                self->popWith(url);
            },
    });
    item->setObjectName(QStringLiteral("iconRecord_%1").arg(index));
    // The position is provided on a wrapper so that the item finds it on an ancestor.
    auto* scope = new QWidget;
    ItemPositionProvider::provide(scope, iconRecordPosition(index, count));
    auto* layout = new QVBoxLayout(scope);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item);
    return scope;
}

}  // namespace ostrune

/*
 * Builds the theme page: mode cards, colour tiles, a pure black switch and a text scale slider.
 * Data runs in a circle: a control writes to themeSettingProvider, and watchers on that provider
 * bring the widgets up to date, so tap handlers don't restyle their own widgets. The delete mark
 * is the exception, as it lives in the view and is not stored. Colour tiles and header actions are
 * rebuilt from the last settings seen plus that mark, while adding, deleting, resetting and
 * choosing a variant run as coroutines that wait for a dialog before they store anything.
 */
#include "views/theme/theme_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "actions/global_state.h"
#include "enum/enum_info.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/material_icon.h"
#include "theme/theme_font.h"
#include "views/common/setting_rows.h"
#include "views/theme/palette_dialog.h"
#include "views/theme/text_scale_slider.h"
#include "widgets/card/common_card.h"
#include "widgets/card/info_header.h"
#include "widgets/common/color_scheme_box.h"
#include "widgets/common/disabled_mask.h"
#include "widgets/common/effect_gesture_detector.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

constexpr int kSectionGap = 16;
constexpr int kThemeMargin = 16;
constexpr int kActionGap = 8;
constexpr qint64 kDefaultPrimary = 0xFFD8C0C3;

using L = AppLocalizations;

// Out of sight and nameless at once; gone once the events in flight are through.
void retire(QWidget* widget) {
    widget->hide();
    widget->setObjectName(QString());
    // Replacements reuse the same object names, so the old subtree gives its names up now; a
    // lookup by name would otherwise find the old widget until it is deleted.
    for (QWidget* inner : widget->findChildren<QWidget*>())
        inner->setObjectName(QString());
    // The widget may be the one whose event is being handled: a tap on a tile can clear the delete
    // mark, which rebuilds the grid and retires that very tile. Deleting it at once would pull it
    // from under its own handler.
    widget->deleteLater();
}

// The text key is the enum's name with "Scheme" appended, so a new variant also needs a text under
// that key.
QString variantText(DynamicSchemeVariant variant) {
    return AppLocalizations().byKey(enumName(variant) + QStringLiteral("Scheme"));
}

// Decides whether the reset button is offered. It has to test the same three fields that
// handleReset writes, or the button would stay after a reset. No chosen colour counts as a
// departure from the defaults, and so does another order of the list.
bool atDefaults(const ThemeProps& p) {
    return p.primaryColor == kDefaultPrimary && p.primaryColors == ThemeProps{}.primaryColors &&
           p.schemeVariant == DynamicSchemeVariant::content;
}

// The way this page's own handlers write settings: the callback edits the settings in place, and
// the watchers see the outcome.
void storeTheme(const std::function<void(ThemeProps&)>& change) {
    updateSetting(themeSettingProvider, change);
}

QCoro::Task<> handleAdd() {
    auto shown = showPaletteDialog();
    const std::optional<qint64> color = co_await std::move(shown);
    if (!color)
        co_return;
    // Read after the dialog has closed, so the check runs against the list as it is now and not as
    // it was when the dialog opened.
    const ThemeProps now = globalState().container().read(themeSettingProvider);
    for (qint64 existing : now.primaryColors) {
        // Alpha is left out of the comparison: with 0x80112233 in the list, a picked 0xFF112233 is
        // refused as already there.
        if (sameRgb(existing, *color)) {
            const AppLocalizations texts;
            globalState().showNotifier(texts.existsTip(texts.colorSchemes()));
            co_return;
        }
    }
    // The new colour goes to the end of the list and is not selected; that takes a tap on its
    // tile.
    storeTheme([&](ThemeProps& p) { p.primaryColors.append(*color); });
}

// The view is held through a QPointer because it may be destroyed while the question is open. The
// colour comes by value, since the tile that supplied it may be gone by then too.
QCoro::Task<> handleDel(QPointer<ThemeView> view, qint64 color) {
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.deleteTip(texts.colorSchemes())),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    // An empty answer differs from true as well, so a dialog closed without a choice deletes
    // nothing and leaves the delete mark in place.
    if (answer != true)
        co_return;
    storeTheme([&](ThemeProps& p) {
        // Looked up by value inside the update, because the list may have changed during the wait
        // and a remembered index could point at another colour. If the value is stored twice, the
        // first one goes.
        const qsizetype at = p.primaryColors.indexOf(color);
        if (at >= 0)
            p.primaryColors.removeAt(at);
        // Deleting the selected colour needs a new selection. It runs after the removal, so
        // deleting the default colour itself doesn't choose it again: the selection becomes the
        // default if that is still in the list, else empty, which is the system tile.
        if (p.primaryColor == color) {
            p.primaryColor = p.primaryColors.contains(kDefaultPrimary)
                                 ? std::optional<qint64>(kDefaultPrimary)
                                 : std::nullopt;
        }
    });
    // Ends delete mode, which swaps the cancel button for the usual actions and brings the add
    // tile back.
    if (view)
        view->setDeleteMark(std::nullopt);
}

QCoro::Task<> handleReset() {
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.resetTip()),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    if (answer != true)
        co_return;
    // Mode, pure black and text scale are left as they are; the reset covers just the fields that
    // atDefaults tests.
    storeTheme([](ThemeProps& p) {
        p.primaryColor = kDefaultPrimary;
        p.primaryColors = ThemeProps{}.primaryColors;
        p.schemeVariant = DynamicSchemeVariant::content;
    });
}

QCoro::Task<> handleChangeSchemeVariant() {
    QList<std::optional<DynamicSchemeVariant>> options;
    for (DynamicSchemeVariant v : enumValues<DynamicSchemeVariant>())
        options.append(v);
    const DynamicSchemeVariant current =
        globalState().container().read(themeSettingProvider).schemeVariant;
    auto shown =
        showOptionsDialog<DynamicSchemeVariant>(AppLocalizations().colorSchemes(), options, current,
                                                [](const std::optional<DynamicSchemeVariant>& v) {
                                                    return v ? variantText(*v) : QString();
                                                });
    const DialogChoice<DynamicSchemeVariant> choice = co_await std::move(shown);
    // Closing the dialog and a choice without a value both leave the variant alone. The second
    // test also guards the dereference below.
    if (choice.dismissed || !choice.value)
        co_return;
    storeTheme([&](ThemeProps& p) { p.schemeVariant = *choice.value; });
}

// A plain text of the page, in the theme's body style, so that it follows the text scale.
QLabel* themeLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    followThemeFont(l, &TextTheme::bodyMedium);
    return l;
}

// The scale as a percentage, wide enough for "100%" in whatever size the text scale gives it.
class PercentLabel final : public QLabel {
public:
    explicit PercentLabel(const QString& text) : QLabel(text) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        followThemeFont(this, &TextTheme::bodyMedium);
        // Setting the font above may not raise a font change, so the width is worked out once here
        // in any case.
        keepWidth();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The text scale changes the font, and with it the room the digits need. Setting a minimum
        // width raises no font change, so this doesn't call itself again.
        if (event->type() == QEvent::FontChange)
            keepWidth();
    }

private:
    void keepWidth() {
        // Without a minimum, the label would grow as 99% turns into 100%, the slider beside it
        // would shrink, and its handle would shift during the drag.
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    }
};

// The mode cards: auto, light, dark.
class ThemeModeItem final : public QWidget {
public:
    ThemeModeItem() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kThemeMargin, 0, kThemeMargin, kThemeMargin);
        row->setSpacing(kThemeMargin);
        struct Mode {
            ThemeMode mode;
            const char* icon;
            TextOf text;
        };
        const Mode modes[] = {{ThemeMode::system, "brightness_auto", &L::auto_},
                              {ThemeMode::light, "light_mode", &L::light},
                              {ThemeMode::dark, "dark_mode", &L::dark}};
        // The selector limits rebuilds to changes of the mode, so moving the text scale slider
        // leaves the cards alone. The callback outlives this constructor and therefore holds its
        // own copy of the modes array.
        rx::watch(this, globalState().container(),
                  themeSettingProvider.select([](const ThemeProps& p) { return p.themeMode; }),
                  [this, row, modes](const ThemeMode& current) {
                      // The old cards stay in the row until they are deleted, but hidden widgets
                      // take no room there, so the new cards get the full width at once.
                      for (QWidget* old : _cards)
                          retire(old);
                      _cards.clear();
                      for (const Mode& m : modes) {
                          auto* content = new QWidget;
                          auto* line = new QHBoxLayout(content);
                          line->setContentsMargins(12, 12, 12, 12);
                          line->setSpacing(8);
                          line->addWidget(new MaterialIcon(QString::fromLatin1(m.icon), 20));
                          line->addWidget(themeLabel(textOf(m.text)), 1);
                          const ThemeMode mode = m.mode;
                          auto* card = new CommonCard(
                              CommonCardType::plain, content,
                              CommonCardOptions{.onPressed =
                                                    [mode] {
                                                        // A press just stores the mode. The selected look
                                                        // comes from the new set of cards that the watcher
                                                        // builds in reply.
                                                        storeTheme([mode](ThemeProps& p) {
                                                            p.themeMode = mode;
                                                        });
                                                    },
                                                .isSelected = mode == current});
                          card->setObjectName(QStringLiteral("ThemeMode_") + enumName(mode));
                          row->addWidget(card, 1);
                          _cards.append(card);
                      }
                  });
    }

private:
    QList<QWidget*> _cards;
};

// Places the tiles in rows: the grid's metrics for its width, square tiles.
class ColorGrid final : public QWidget {
public:
    // The grid becomes the parent of the tiles and retires the previous set, so a tile that was
    // passed in must not be passed again.
    void setTiles(QList<QWidget*> tiles) {
        for (QWidget* old : _tiles)
            retire(old);
        _tiles = std::move(tiles);
        for (QWidget* tile : _tiles) {
            tile->setParent(this);
            // setParent hides a widget, so a tile has to be shown explicitly.
            tile->show();
        }
        // Placed directly, because a new set of tiles need not change the grid's size, and without
        // a resize nothing else would place them. The call after it tells the layout that the
        // number of rows, and so the height, may differ.
        place();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const double inner = width - 2.0 * kThemeMargin;
        const ColorGridMetrics m = ColorGridMetrics::of(inner);
        // Integer division rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and 6 give
        // 2.
        const int rows = int((_tiles.size() + m.columns - 1) / m.columns);
        // Gaps lie between rows, so there is one fewer than there are rows; the max keeps an empty
        // grid from counting -1 gaps. The margin is added once, below the tiles, which matches
        // place() starting its first row at 0.
        return int(std::ceil(rows * m.tile + std::max(0, rows - 1) * ColorGridMetrics::kSpacing)) +
               kThemeMargin;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Must take its metrics from the same inner width as heightForWidth, or the rows would not fit
    // the height the layout gave.
    void place() {
        const double inner = width() - 2.0 * kThemeMargin;
        const ColorGridMetrics m = ColorGridMetrics::of(inner);
        for (int i = 0; i < _tiles.size(); ++i) {
            // With 3 columns, tile 4 lands in column 1 of row 1, both counted from 0.
            const int column = i % m.columns;
            const int rowIndex = i / m.columns;
            const double x = kThemeMargin + column * (m.tile + ColorGridMetrics::kSpacing);
            const double y = rowIndex * (m.tile + ColorGridMetrics::kSpacing);
            // Each position is worked out from the index in fractions and rounded here, so
            // rounding errors don't add up along a row.
            _tiles[i]->setGeometry(QRectF(x, y, m.tile, m.tile).toRect());
        }
    }
    QList<QWidget*> _tiles;
};

// A tile: its content, a tap and an optional long press, and a button laid over it.
class ColorTile final : public QWidget {
public:
    // There are two routes for the mouse. With a long press, a detector around the content takes
    // the events and this tile listens in through an event filter; without one, the content lets
    // the mouse through and the tile's own handlers do the work.
    ColorTile(QWidget* content, std::function<void()> onTap, std::function<void()> onLongPress) {
        if (onLongPress) {
            _longPress = std::move(onLongPress);
            auto* detector = new EffectGestureDetector(content, [this] {
                // Noted so that the release that ends a long press is not taken for a tap as well.
                _longPressed = true;
                if (_longPress)
                    _longPress();
            });
            detector->installEventFilter(this);
            _content = detector;
        } else {
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            _content = content;
        }
        _content->setParent(this);
        _onTap = std::move(onTap);
    }
    // Call this before the tile gets its size: the overlay is positioned in resizeEvent, not here.
    void setOverlay(QWidget* overlay) {
        _overlay = overlay;
        overlay->setParent(this);
        // Content and overlay are siblings that share the same area, so the overlay has to be on
        // top to be seen and clicked.
        overlay->raise();
        overlay->show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A new press starts over, whatever the one before it was.
        if (event->type() == QEvent::MouseButtonPress)
            _longPressed = false;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !_longPressed) {
            // The tap can rebuild the grid and retire this tile, so it is queued and the detector
            // gets to handle the release first. The lambda holds its own copy of the callback, and
            // with the tile as context the call is dropped if the tile is destroyed before then.
            const auto tap = _onTap;
            if (tap)
                QMetaObject::invokeMethod(
                    this, [tap] { tap(); }, Qt::QueuedConnection);
        }
        // The filter only watches; returning true would keep the event from the detector, and long
        // presses would no longer work.
        return false;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that slides off the tile before the release is no tap. The tile that holds the
        // add button has no callback, so a click beside the button does nothing.
        if (event->button() == Qt::LeftButton && _onTap && rect().contains(event->pos()))
            _onTap();
    }
    // The base class would ignore the press, and Qt would then send the release to a parent that
    // accepted it instead of here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void resizeEvent(QResizeEvent*) override {
        _content->setGeometry(rect());
        if (_overlay) {
            const QSize hint = _overlay->sizeHint();
            _overlay->setGeometry(
                QRect(rect().center() - QPoint(hint.width() / 2, hint.height() / 2), hint));
        }
    }

private:
    QWidget* _content = nullptr;
    QWidget* _overlay = nullptr;
    std::function<void()> _onTap;
    std::function<void()> _longPress;
    bool _longPressed = false;
};

// What the colour section shows.
struct ColorState {
    std::optional<qint64> primaryColor;
    QList<qint64> primaryColors;
    DynamicSchemeVariant variant;
    // Follows from the other three fields; it decides whether the reset button is shown.
    bool defaults;
    bool operator==(const ColorState&) const = default;
};

}  // namespace

ColorGridMetrics ColorGridMetrics::of(double width) {
    ColorGridMetrics m;
    // Rounding up keeps a tile from exceeding the target: a width of 3.2 targets gives 4 columns,
    // unless the minimum asks for more.
    m.columns = std::max(kMinColumns, int(std::ceil(width / kTileTarget)));
    // The gaps between columns come off first and the rest is shared evenly. A widget narrower
    // than its margins passes a negative width, which gives tiles of size 0.
    m.tile = std::max(0.0, (width - kSpacing * (m.columns - 1)) / m.columns);
    return m;
}

QString textScalePercent(double scale) {
    // Rounded, since a plain cast cuts off: 100 * 1.15 comes out just below 115 in binary and
    // would show as 114%.
    return QString::number(static_cast<qint64>(std::round(100 * scale))) + QLatin1Char('%');
}

ItemCard::ItemCard(QWidget* child, Info info, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), _column(new QVBoxLayout(this)), _info(std::move(info)) {
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Puts the header in first, so the child added next lands below it.
    setActions(std::move(actions));
    _column->addWidget(child);
}

void ItemCard::setActions(QList<QWidget*> actions) {
    // The info is copied and not moved, because later calls build further headers from it.
    auto* header = new InfoHeader(_info, std::move(actions));
    if (_header) {
        // replaceWidget gives back the old layout item, which now belongs to the caller, while the
        // old header stays a child widget. So the item is deleted here, and the header is retired
        // separately, as it may hold the button whose click led to this call.
        delete _column->replaceWidget(_header, header);
        retire(_header);
    } else {
        _column->insertWidget(0, header);
    }
    _header = header;
}

ThemeView::ThemeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ThemeView"));
    rx::Container& container = globalState().container();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ThemeBody"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, kThemeMargin);
    column->setSpacing(kSectionGap);

    column->addWidget(new ItemCard(new ThemeModeItem,
                                   Info{textOf(&L::themeMode), QStringLiteral("brightness_6")}));

    // Grid and card have to exist before the last watch of this constructor, whose callback fills
    // both.
    _colorGrid = new ColorGrid;
    _colorCard = new ItemCard(_colorGrid, Info{textOf(&L::themeColor), QStringLiteral("palette")});
    _colorCard->setObjectName(QStringLiteral("PrimaryColorItem"));
    column->addWidget(_colorCard);

    column->addWidget(switchRow(
        QStringLiteral("PureBlackItem"),
        RowTexts{QStringLiteral("contrast"), keyText(&L::pureBlackMode), {}}, themeSettingProvider,
        [](const ThemeProps& p) { return p.pureBlack; },
        [](ThemeProps& p, bool on) { p.pureBlack = on; }));

    auto* scaleBox = new QWidget;
    auto* scaleColumn = new QVBoxLayout(scaleBox);
    scaleColumn->setContentsMargins(0, 0, 0, 0);
    scaleColumn->setSpacing(0);
    scaleColumn->addWidget(switchRow(
        QStringLiteral("TextScaleItem"),
        RowTexts{QStringLiteral("text_fields"), keyText(&L::textScale), {}}, themeSettingProvider,
        [](const ThemeProps& p) { return p.textScale.enable; },
        [](ThemeProps& p, bool on) { p.textScale.enable = on; }));
    auto* sliderRow = new QWidget;
    auto* sliderLine = new QHBoxLayout(sliderRow);
    sliderLine->setContentsMargins(kThemeMargin, 0, kThemeMargin + 8, 0);
    sliderLine->setSpacing(kThemeMargin);
    const TextScale initial = container.read(themeSettingProvider).textScale;
    auto* slider = new TextScaleSlider(initial.scale);
    // Dragging stores each new value as it comes. The watch below then sets the slider, the mask
    // and the percentage from the stored scale.
    slider->setOnChanged(
        [](double value) { storeTheme([value](ThemeProps& p) { p.textScale.scale = value; }); });
    auto* mask = new DisabledMask(slider, !initial.enable);
    mask->setObjectName(QStringLiteral("TextScaleMask"));
    auto* percent = new PercentLabel(textScalePercent(initial.scale));
    percent->setObjectName(QStringLiteral("TextScalePercent"));
    sliderLine->addWidget(mask, 1);
    sliderLine->addWidget(percent);
    scaleColumn->addWidget(sliderRow);
    column->addWidget(scaleBox);
    column->addStretch(1);
    rx::watch(this, container,
              themeSettingProvider.select([](const ThemeProps& p) { return p.textScale; }),
              [slider, mask, percent](const TextScale& scale) {
                  // setValue doesn't call the listener; if it did, the value would be stored once
                  // more from inside the watcher.
                  slider->setValue(scale.scale);
                  slider->setEnabled(scale.enable);
                  mask->setMaskDisabled(!scale.enable);
                  percent->setText(textScalePercent(scale.scale));
              });

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ThemeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    QPointer<ThemeView> self(this);
    auto* scope =
        new CommonPopScope(BaseScaffold{.title = textOf(&L::theme), .body = scroll}.build(),
                           CommonPopScope::answer([self](QWidget*) {
                               // Going back while a colour is marked for deletion just ends delete
                               // mode, and false keeps the page open. The next attempt finds no
                               // mark and leaves.
                               if (self && self->_deleteMark) {
                                   self->setDeleteMark(std::nullopt);
                                   return false;
                               }
                               return true;
                           }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    rx::watch(this, container, themeSettingProvider, [this](const ThemeProps& props) {
        // Reduces old and new settings to what the colour section shows, so a slider drag or a
        // mode change doesn't throw away the tiles, perhaps in the middle of a long press.
        const ColorState next{props.primaryColor, props.primaryColors, props.schemeVariant,
                              atDefaults(props)};
        const ColorState shown{_shown.primaryColor, _shown.primaryColors, _shown.schemeVariant,
                               atDefaults(_shown)};
        // Stored settings may equal the defaults that _shown starts with. The comparison would
        // then find no difference and the grid would stay empty, so the first report builds it
        // regardless.
        const bool first = !_colorGrid->property("built").toBool();
        // Kept up to date even when nothing is rebuilt, because setDeleteMark later rebuilds from
        // it.
        _shown = props;
        if (first || !(next == shown)) {
            _colorGrid->setProperty("built", true);
            rebuildColors(props);
        }
    });
}

void ThemeView::setDeleteMark(std::optional<qint64> mark) {
    // Tiles clear the mark on every tap, mostly when none is set; this spares a rebuild in that
    // case.
    if (_deleteMark == mark)
        return;
    _deleteMark = mark;
    rebuildColors(_shown);
}

// Makes the header actions and the tiles anew from the given settings and the delete mark. The
// previous ones are retired by setActions and setTiles, so this may run from a click on one of
// them.
void ThemeView::rebuildColors(const ThemeProps& props) {
    rx::Container& container = globalState().container();
    QPointer<ThemeView> self(this);
    const AppLocalizations texts;
    QList<QWidget*> actions;
    // In delete mode cancelling is the one action offered; otherwise there is the variant button,
    // joined by the reset button once the colours differ from the defaults.
    if (_deleteMark) {
        auto* cancel = new FilledButton(texts.cancel());
        cancel->setCompact(true);
        cancel->setObjectName(QStringLiteral("CancelDeleteButton"));
        connect(cancel, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->setDeleteMark(std::nullopt);
        });
        actions.append(cancel);
    } else {
        auto* variant = new FilledButton(variantText(props.schemeVariant));
        variant->setCompact(true);
        variant->setObjectName(QStringLiteral("SchemeVariantButton"));
        connect(variant, &QAbstractButton::clicked, this,
                [] { detach(handleChangeSchemeVariant(), QStringLiteral("scheme variant")); });
        actions.append(variant);
        if (!atDefaults(props)) {
            auto* reset = new IconButton(IconButtonKind::tonal, QStringLiteral("replay"));
            reset->setCompact(true);
            reset->setObjectName(QStringLiteral("ResetColorsButton"));
            connect(reset, &QAbstractButton::clicked, this,
                    [] { detach(handleReset(), QStringLiteral("theme reset")); });
            actions.append(reset);
        }
    }
    // Two buttons go to the header as one widget, so that the gap between them is the one set
    // here.
    if (actions.size() > 1) {
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(kActionGap);
        for (QWidget* a : actions)
            line->addWidget(a);
        actions = {box};
    }
    _colorCard->setActions(actions);

    QList<QWidget*> tiles;
    // Makes the tap handler for a colour, or for no colour in the case of the system tile. It ends
    // delete mode first and then stores the selection; the tile that was tapped may be retired on
    // the way, so the handler keeps its own copies of the view pointer and the colour.
    auto tap = [self](std::optional<qint64> color) {
        return [self, color] {
            if (self)
                self->setDeleteMark(std::nullopt);
            storeTheme([color](ThemeProps& p) { p.primaryColor = color; });
        };
    };
    // Stands for no chosen colour and is selected when none is stored. It gets no long press, so
    // it can't be marked for deletion.
    auto* system =
        new ColorTile(new ColorSchemeBox(container, std::nullopt, !props.primaryColor, nullptr),
                      tap(std::nullopt), nullptr);
    system->setObjectName(QStringLiteral("ColorTile_system"));
    tiles.append(system);
    bool markShown = false;
    for (int i = 0; i < props.primaryColors.size(); ++i) {
        const qint64 color = props.primaryColors.at(i);
        auto* box = new ColorSchemeBox(container, QRgb(quint32(color)), props.primaryColor == color,
                                       nullptr);
        auto* tile = new ColorTile(box, tap(color), [self, color] {
            if (self)
                self->setDeleteMark(color);
        });
        tile->setObjectName(QStringLiteral("ColorTile_%1").arg(i));
        // The mark is a colour and not an index, so it would match two tiles if the list held the
        // same value twice. The flag puts the delete button on the first match only.
        if (_deleteMark == color && !markShown) {
            markShown = true;
            auto* del = new IconButton(IconButtonKind::tonal, QStringLiteral("delete"));
            del->setObjectName(QStringLiteral("DeleteColorButton"));
            connect(del, &QAbstractButton::clicked, this, [self, color] {
                detach(handleDel(self, color), QStringLiteral("delete colour"));
            });
            tile->setOverlay(del);
        }
        tiles.append(tile);
    }
    // Adding is not offered in delete mode. The holder tile is empty and has no tap of its own;
    // the button laid over it takes the click.
    if (!_deleteMark) {
        auto* add = new IconButton(IconButtonKind::tonal, QStringLiteral("add"));
        add->setObjectName(QStringLiteral("AddColorButton"));
        connect(add, &QAbstractButton::clicked, this,
                [] { detach(handleAdd(), QStringLiteral("add colour")); });
        auto* holder = new ColorTile(new QWidget, nullptr, nullptr);
        holder->setObjectName(QStringLiteral("ColorTile_add"));
        holder->setOverlay(add);
        tiles.append(holder);
    }
    // The cast relies on the constructor having put a ColorGrid in this field. Overlays are in
    // place by now, so the tiles position them when the grid sizes them.
    static_cast<ColorGrid*>(_colorGrid)->setTiles(tiles);
}

}  // namespace ostrune

/*
 * Builds the sheet that offers home modules to add, one card per module with a round button at its
 * corner. BeginnerAddableModules holds the list and emits changed; the modal answers by rebuilding
 * its grid of offers. A click travels from the button through the offer's callback to _onAdd with
 * the module. The modal does not alter the list itself, so an added module leaves the sheet only
 * when a new list is set.
 */
#include "pages/beginner_home/add_module_sheet.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "custom/beginner/home_rules.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/ostrune_theme.h"
#include "enum/enum_ext.h"
#include "pages/beginner_home/module_grid.h"
#include "theme/app_theme.h"
#include "widgets/common/activate_box.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"

namespace ostrune {

namespace {

// A filled round button showing the choose glyph.
class ModuleAddButton final : public QAbstractButton {
public:
    explicit ModuleAddButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("添加模块"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme& scheme = AppTheme::of(this).colorScheme;
        const OstruneTheme theme = OstruneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = scheme.color(&ColorRoles::primary);
        if (isDown())
            fill = fill.darker(110);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        OstruneGlyphPainter glyph;
        glyph.type = OstruneGlyphType::choose;
        glyph.color = scheme.color(&ColorRoles::onPrimary);
        glyph.aqua = theme.aqua;
        glyph.brass = theme.brass;
        // Icon 20 inset 2 in the 24 box; the glyph is drawn at 18 in its middle.
        const double side = 18;
        // Centres the glyph: in a button 24 wide the offset is (24 - 18) / 2 = 3.
        painter.translate((width() - side) / 2, (height() - side) / 2);
        glyph.paint(painter, side);
    }
};

}  // namespace

void BeginnerAddableModules::set(QList<BeginnerHomeModule> value) {
    // An equal list emits nothing, which spares the sheet a rebuild. The order counts too, so the
    // same modules in another order are a change.
    if (value == _value)
        return;
    _value = std::move(value);
    emit changed();
}

_BeginnerModuleOffer::_BeginnerModuleOffer(QWidget* card, std::function<void()> onAdd,
                                           QWidget* parent)
    : QWidget(parent) {
    _card = new ActivateBox(card, false, this);
    auto* button = new ModuleAddButton(this);
    button->setObjectName(QStringLiteral("addModuleButton"));
    button->setFixedSize(kButtonSize, kButtonSize);
    connect(button, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] {
        // An empty callback is allowed; calling it unchecked would throw std::bad_function_call.
        if (onAdd)
            onAdd();
    });
    _button = button;
    setMinimumWidth(1);
    // The sheet's cells are too small for a card of whole rows: every card takes its own height.
    const bool fixed = card->minimumHeight() > 0 && card->minimumHeight() == card->maximumHeight();
    // kOverhang is added because resizeEvent takes it off again: a card fixed at 80 makes the
    // offer 80 + kOverhang high and so gets exactly 80.
    setFixedHeight((fixed ? card->minimumHeight() : card->sizeHint().height()) + kOverhang);
}

void _BeginnerModuleOffer::resizeEvent(QResizeEvent*) {
    // The card leaves a strip of kOverhang free at the top and right, so the button in the top
    // right corner can stand out beyond it.
    _card->setGeometry(0, kOverhang, width() - kOverhang, height() - kOverhang);
    _button->setGeometry(width() - kButtonSize, 0, kButtonSize, kButtonSize);
    // Keeps the button above the card where they overlap, so that it is drawn last and receives
    // the clicks.
    _button->raise();
}

_AddBeginnerModuleModal::_AddBeginnerModuleModal(BeginnerAddableModules* modules,
                                                 rx::Container& container,
                                                 std::function<void(BeginnerHomeModule)> onAdd,
                                                 QWidget* parent)
    : QWidget(parent), _modules(modules), _container(container), _onAdd(std::move(onAdd)) {
    setObjectName(QStringLiteral("addBeginnerModules"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* gridBox = new QWidget;
    _grid = new Grid(gridBox, 8, 16, 16);
    outer->addWidget(gridBox);
    // Takes up the spare height, which keeps a short grid at the top of the sheet.
    outer->addStretch(1);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Without a list the sheet stays empty. The signal reports only later changes, so the first
    // fill is a direct call, made once _grid exists.
    if (modules) {
        connect(modules, &BeginnerAddableModules::changed, this, [this] {
            if (_modules)
                rebuild(_modules->value());
        });
        rebuild(modules->value());
    }
}

// _shown and _offers run in parallel, so a module's index in one finds its offer in the other; a
// module without an offer gives nullptr.
_BeginnerModuleOffer* _AddBeginnerModuleModal::offerOf(BeginnerHomeModule module) const {
    const qsizetype index = _shown.indexOf(module);
    return index < 0 ? nullptr : _offers.value(index);
}

void _AddBeginnerModuleModal::rebuild(const QList<BeginnerHomeModule>& modules) {
    // _shown holds only modules that got a card, so a list with a skipped module never matches and
    // is built afresh each time.
    if (modules == _shown && !_offers.isEmpty())
        return;
    while (QLayoutItem* item = _grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The click that led here may come from one of these very offers, if _onAdd sets a new
            // list. Deleting it at once would destroy the button during its own signal, so it is
            // hidden now and deleted later by the event loop.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller; deleting it does not delete the widget.
        delete item;
    }
    _shown.clear();
    _offers.clear();
    for (BeginnerHomeModule module : modules) {
        const std::optional<beginner::BeginnerModuleSpan> span =
            beginner::beginnerModuleSpan(module);
        // A module without a span or a card is skipped before either list grows, which keeps their
        // indices aligned.
        QWidget* card = span ? beginnerModuleCard(module, _container) : nullptr;
        if (!card)
            continue;
        // module is captured by value, since the loop variable is gone by the time of a click.
        auto* offer = new _BeginnerModuleOffer(card, [this, module] {
            if (_onAdd)
                _onAdd(module);
        });
        offer->setObjectName(enumName(module));
        _shown << module;
        _offers << offer;
        _grid->addWidget(new GridItem(offer, span->columns));
    }
}

}  // namespace ostrune

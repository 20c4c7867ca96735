/*
 * Builds a page for a startup error: a bar on top, a scrolling column with two boxed, selectable
 * texts, and two overlays, the copy button and a short-lived notice. The constructor builds the
 * widget tree, and applyTheme colours it, again on theme changes, reparenting and polish. No
 * layout holds the overlays, so placeOverlays positions them on every resize and whenever the
 * notice comes or goes. A click on the button goes through _copyToClipboard, which fills the
 * clipboard, shows the notice and schedules its removal.
 */
#include "pages/error/init_error_screen.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/scheduler.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/material_icon.h"

namespace ostrune {

namespace {

constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kGrey900 = 0xFF212121;
constexpr QRgb kGrey200 = 0xFFEEEEEE;

// Scales the alpha the colour already has instead of replacing it: with 0.5, an opaque colour
// becomes 0.5 and one at 0.4 becomes 0.2.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

// Starts from the widget's current palette so its other roles survive. Both text roles are set, so
// the colour holds whichever of them the widget draws with.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// Qt takes whole pixel sizes, so a fraction is cut off: 14.5 would give 14. The style hint steers
// Qt to a typewriter-like font where no family is called "monospace".
QFont fontOf(double pixelSize, int weight, bool monospace = false) {
    QFont font;
    if (monospace) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// A filled panel with a border and rounded corners around one text.
class DetailsBox final : public QWidget {
public:
    DetailsBox(QLabel* text, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        // The layout makes the box the label's parent, whatever parent it was created with, so the
        // label lives and dies with the box.
        layout->addWidget(text);
    }
    void setColours(QColor fill, QColor border) {
        _fill = fill;
        _border = border;
        update();
    }
    QColor fill() const { return _fill; }
    QColor border() const { return _border; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_border, 1.0));
        painter.setBrush(_fill);
        // A pen one pixel wide lies half on each side of its path. Moving the path in by 0.5 puts
        // the whole border inside the widget; at the plain rect its outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QColor _fill;
    QColor _border;
};

// The extended floating button in the error colours.
class CopyDetailsButton final : public QAbstractButton {
public:
    explicit CopyDetailsButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Copy Details"));
        setCursor(Qt::PointingHandCursor);
        setFont(fontOf(14, 500));
    }
    void setColours(QColor container, QColor content) {
        _container = container;
        _content = content;
        update();
    }
    QSize sizeHint() const override {
        const double label = QFontMetricsF(font()).horizontalAdvance(text());
        // Left padding, icon, gap, label and right padding, rounded up so that no part of a pixel
        // is lost: a label of 85.3 gives 153.3, hence 154. paintEvent places icon and text with
        // the same 16, 24 and 8, so change both together.
        return QSize(static_cast<int>(std::ceil(16 + 24 + 8 + label + 20)), 56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = _container;
        if (isDown())
            fill = fill.darker(110);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        MaterialIcon::paint(painter, QRectF(16, (height() - 24) / 2.0, 24, 24),
                            QStringLiteral("content_copy"), 24, _content);
        painter.setPen(_content);
        painter.setFont(font());
        painter.drawText(QRectF(16 + 24 + 8, 0, width() - 48, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QColor _container;
    QColor _content;
};

}  // namespace

InitErrorScreen::InitErrorScreen(QString error, QString stackTrace, QWidget* parent)
    : QWidget(parent), _error(std::move(error)), _stackTrace(std::move(stackTrace)) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    _appBar = new QWidget(this);
    // A plain child widget paints no background by itself; with this it fills itself with the
    // Window colour that applyTheme sets.
    _appBar->setAutoFillBackground(true);
    _appBar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(_appBar);
    barRow->setContentsMargins(16, 0, 16, 0);
    _title = new QLabel(QStringLiteral("Init Failed"), _appBar);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(fontOf(22, 400));
    barRow->addWidget(_title);
    page->addWidget(_appBar);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off, this is what makes
    // long texts wrap instead of running out of reach.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* leadRow = new QHBoxLayout;
    leadRow->setSpacing(12);
    auto* icon = new MaterialIcon(QStringLiteral("report_problem"), 32, content);
    // Held as a plain QWidget and cast back to MaterialIcon in applyTheme, so it must stay of that
    // type. The two boxes and the copy button follow the same pattern.
    _leadIcon = icon;
    leadRow->addWidget(icon, 0, Qt::AlignTop);
    _lead = new QLabel(
        QStringLiteral(
            "The application encountered a critical error during startup and cannot continue."),
        content);
    _lead->setTextFormat(Qt::PlainText);
    _lead->setWordWrap(true);
    _lead->setFont(fontOf(16, 700));
    leadRow->addWidget(_lead, 1);
    column->addLayout(leadRow);

    const auto selectable = [content](const QString& text, const QFont& font) {
        auto* label = new QLabel(text, content);
        // Plain text keeps Qt from reading markup into the message: something like QList<int> in a
        // trace shows as written.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(font);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
        return label;
    };

    column->addSpacing(24);
    column->addWidget(_buildSectionLabel(QStringLiteral("Error Details:")));
    _errorText = selectable(_error, fontOf(14, 600));
    _errorBox = new DetailsBox(_errorText, content);
    column->addWidget(_errorBox);

    column->addSpacing(24);
    column->addWidget(_buildSectionLabel(QStringLiteral("Stack Trace:")));
    _stackText = selectable(_stackTrace, fontOf(12, 400, true));
    _stackBox = new DetailsBox(_stackText, content);
    column->addWidget(_stackBox);
    // The floating button never covers the last lines.
    column->addSpacing(80);
    column->addStretch(1);
    _scroll->setWidget(content);
    page->addWidget(_scroll, 1);

    // Created after everything else, because applyTheme and placeOverlays take a non-null _copy as
    // the sign that the whole tree exists. Build any new widget they touch before this line.
    _copy = new CopyDetailsButton(this);
    _copy->resize(_copy->sizeHint());
    connect(_copy, &QAbstractButton::clicked, this, [this] { _copyToClipboard(this); });

    AppTheme::dependOn(this, [this] { applyTheme(); });
    applyTheme();
}

// For error "E" and trace "T" the result is the first heading, E, an empty line, the second
// heading and T. An empty trace still leaves its heading at the end.
QString InitErrorScreen::detailsText(const QString& error, const QString& stackTrace) {
    return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") +
           stackTrace;
}

QWidget* InitErrorScreen::_buildSectionLabel(const QString& text) {
    // Has no parent until the caller adds it to a layout, which then takes it over. The 8 below
    // the label is the gap to the box, as the column itself has no spacing.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* label = new QLabel(text, holder);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fontOf(15, 700));
    layout->addWidget(label);
    return holder;
}

void InitErrorScreen::_copyToClipboard(QWidget*) {
    QGuiApplication::clipboard()->setText(detailsText(_error, _stackTrace));
    // Each press shows the bar anew for its full time.
    delete _snackBar;
    _snackBar = new QWidget(this);
    _snackBar->setAutoFillBackground(true);
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    QPalette palette = _snackBar->palette();
    palette.setColor(QPalette::Window, scheme.color(&ColorRoles::inverseSurface));
    _snackBar->setPalette(palette);
    auto* row = new QHBoxLayout(_snackBar);
    row->setContentsMargins(16, 14, 16, 14);
    auto* text = new QLabel(QStringLiteral("Error details copied to clipboard"), _snackBar);
    text->setTextFormat(Qt::PlainText);
    text->setFont(fontOf(14, 400));
    setTextColour(text, scheme.color(&ColorRoles::onInverseSurface));
    row->addWidget(text);
    // A child added to a parent already on screen stays hidden until it is shown explicitly.
    _snackBar->show();
    placeOverlays();
    // Earlier timers are not cancelled; the number lets them see that they are outdated. Presses
    // at 0 and 1500 ms get 1 and 2: the timer at 2000 ms finds 2 and leaves the bar alone, the one
    // at 3500 ms removes it.
    const quint64 generation = ++_snackGeneration;
    scheduler().schedule(std::chrono::milliseconds(kSnackBarMs),
                         [guard = QPointer<InitErrorScreen>(this), generation] {
                             // The screen may be gone when the timer fires, so the pointer is
                             // tested before the generation is read through it.
                             if (!guard || guard->_snackGeneration != generation)
                                 return;
                             delete guard->_snackBar;
                             // Cleared before placeOverlays, which would otherwise use the deleted
                             // bar; the button then drops back to its lower place.
                             guard->_snackBar = nullptr;
                             guard->placeOverlays();
                         });
}

QWidget* InitErrorScreen::snackBar() const {
    return _snackBar;
}

void InitErrorScreen::applyTheme() {
    if (!_copy)
        return;
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& scheme = theme.colorScheme;
    const QColor error = scheme.color(&ColorRoles::error);
    const QColor onError = scheme.color(&ColorRoles::onError);

    QPalette bar = _appBar->palette();
    bar.setColor(QPalette::Window, error);
    _appBar->setPalette(bar);
    setTextColour(_title, onError);

    QPalette surface = palette();
    surface.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
    setPalette(surface);
    setAutoFillBackground(true);
    _scroll->viewport()->setPalette(surface);
    _scroll->widget()->setPalette(surface);
    // The lead text and the section labels get no colour of their own and inherit this one from
    // the content widget.
    setTextColour(_scroll->widget(), scheme.color(&ColorRoles::onSurface));

    static_cast<MaterialIcon*>(_leadIcon)->setColor(error);

    QColor container = scheme.color(&ColorRoles::errorContainer);
    QColor onContainer = scheme.color(&ColorRoles::onErrorContainer);
    // A fully transparent container role counts as not set. Fill and text fall back together, so
    // the text keeps the colour meant for its background.
    if (container.alpha() == 0) {
        container = error;
        onContainer = onError;
    }
    static_cast<DetailsBox*>(_errorBox)->setColours(withOpacity(container, 0.5),
                                                    withOpacity(error, 0.5));
    setTextColour(_errorText, onContainer);
    const bool dark = theme.brightness == Brightness::dark;
    static_cast<DetailsBox*>(_stackBox)->setColours(QColor::fromRgba(dark ? kGrey900 : kGrey200),
                                                    withOpacity(QColor::fromRgba(kGrey), 0.5));
    setTextColour(_stackText, scheme.color(&ColorRoles::onSurface));
    static_cast<CopyDetailsButton*>(_copy)->setColours(error, onError);
}

void InitErrorScreen::placeOverlays() {
    if (!_copy)
        return;
    // The button sits 16 above whatever is lowest. In a height of 600 its top is at 528; a bar 48
    // high takes 552 to 600 and lifts it to 480.
    int bottom = height();
    if (_snackBar) {
        const int h = _snackBar->sizeHint().height();
        _snackBar->setGeometry(0, height() - h, width(), h);
        _snackBar->raise();
        bottom -= h;
    }
    const QSize size = _copy->sizeHint();
    _copy->setGeometry(width() - 16 - size.width(), bottom - 16 - size.height(), size.width(),
                       size.height());
    _copy->raise();
}

void InitErrorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool InitErrorScreen::event(QEvent* event) {
    // The screen may be built before it has its final parent, so the theme is looked up again once
    // it is placed and before it first shows. The palettes set there raise PaletteChange, which is
    // not handled here, so this does not loop.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        applyTheme();
    return QWidget::event(event);
}

}  // namespace ostrune

// Every control in light and dark, in each state, in a real window: saved for people to look
// at, with the fills of a few controls checked against the scheme.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/check_box.h"
#include "widgets/material/circular_progress.h"
#include "widgets/material/divider.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/linear_progress.h"
#include "widgets/material/material_button.h"
#include "widgets/material/material_switch.h"
#include "widgets/material/radio_button.h"
#include "widgets/material/text_field.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// The order is relied on elsewhere: the names below follow it, the test casts 0 to 4 to it, and it
// reads columns 0 and 4 as enabled and disabled. A new state needs all of these changed together.
enum class State { enabled, hovered, pressed, focused, disabled };
const char* const kStateNames[] = {"enabled", "hovered", "pressed", "focused", "disabled"};

// A maker instead of a finished widget, so that each state gets a fresh control and nothing
// carries over from the state before.
struct Control {
    QString name;
    std::function<QWidget*()> make;
};

// The filled button must stay first, because the colour checks read row 0. The names become the
// row labels of the picture.
QList<Control> controls() {
    return {
        {"filled", [] { return new FilledButton("Filled"); }},
        {"tonal", [] { return new TonalButton("Tonal"); }},
        {"outlined", [] { return new OutlinedButton("Outlined"); }},
        {"text", [] { return new TextButton("Text"); }},
        {"elevated", [] { return new ElevatedButton("Elevated"); }},
        {"icon standard", [] { return new IconButton(IconButtonKind::standard, "settings"); }},
        {"icon filled", [] { return new IconButton(IconButtonKind::filled, "add"); }},
        {"icon tonal", [] { return new IconButton(IconButtonKind::tonal, "delete"); }},
        {"icon outlined", [] { return new IconButton(IconButtonKind::outlined, "search"); }},
        {"icon compact",
         [] {
             auto* b = new IconButton(IconButtonKind::tonal, "replay");
             b->setCompact(true);
             b->setIconSize(20);
             b->setPadding(4, 0);
             return b;
         }},
        {"fab", [] { return new FloatingActionButton("add", "New profile"); }},
        {"switch off", [] { return new MaterialSwitch; }},
        {"switch on",
         [] {
             auto* s = new MaterialSwitch;
             s->setChecked(true);
             return s;
         }},
        {"check box", [] { return new CheckBox("Check"); }},
        {"check box on",
         [] {
             auto* c = new CheckBox("Check");
             c->setChecked(true);
             return c;
         }},
        {"round check on",
         [] {
             auto* c = new CheckBox("Round");
             c->setCircular(true);
             c->setChecked(true);
             return c;
         }},
        {"radio", [] { return new RadioButton("Radio"); }},
        {"radio on",
         [] {
             auto* r = new RadioButton("Radio");
             r->setChecked(true);
             return r;
         }},
        {"text field",
         [] {
             auto* f = new TextField;
             f->setLabel("Label");
             f->setText("Value");
             // The cell is fitted to its content, so this sets its width: 180 plus a margin of 6
             // on both sides, 192 in all.
             f->setFixedWidth(180);
             return f;
         }},
    };
}

// One control in one state, as its window shows it.
QImage cell(const Control& control, State state, bool dark, QWidget* host) {
    // Deleted when the function returns, taking the control with it; a widget destroyed before its
    // parent removes itself from it, so the host does not delete it again.
    auto frame = std::make_unique<QWidget>(host);
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame.get());
    // The colour checks count on this margin when they work out where to read a pixel, so the two
    // must change together.
    layout->setContentsMargins(6, 6, 6, 6);
    QWidget* widget = control.make();
    layout->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
    frame->adjustSize();
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the focus.
    frame->show();
    // A control made of several widgets may pass its focus to an inner one; that one has to be
    // given the focus and cleared of it later.
    QWidget* target = widget->focusProxy() ? widget->focusProxy() : widget;
    switch (state) {
        case State::hovered:
            widget->setAttribute(Qt::WA_UnderMouse, true);
            break;
        case State::pressed:
            // What is not a QAbstractButton has no down state to set, so it is given focus as by a
            // mouse click instead.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setDown(true);
            else
                target->setFocus(Qt::MouseFocusReason);
            break;
        case State::focused:
            // Styles learn from this attribute of the window that focus came by the keyboard,
            // which is what lets them draw a focus mark. It is set before the focus moves, so the
            // repaint finds it in place.
            host->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
            target->setFocus(Qt::TabFocusReason);
            break;
        case State::disabled:
            widget->setEnabled(false);
            break;
        case State::enabled:
            break;
    }
    // Lets the events still waiting, such as layout and style changes, take effect before the
    // picture is taken.
    QCoreApplication::processEvents();
    QImage image = frame->grab().toImage();
    target->clearFocus();
    // The window outlives the frame, so the attribute would otherwise carry over into the cells
    // that follow.
    host->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    (void)dark;
    return image;
}

// Lays the cells out as a table with row names on the left and state names on top. Each column is
// as wide as its widest cell and each row as high as its highest, and cells needs an entry for
// every pair of row and column.
QImage grid(const QList<QList<QImage>>& cells, const QStringList& rows, const QStringList& columns,
            QColor background, QColor ink) {
    constexpr int kLabel = 110;
    constexpr int kHeader = 22;
    QList<int> widths(columns.size(), 0);
    QList<int> heights(rows.size(), 0);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            widths[c] = std::max(widths[c], cells[r][c].width());
            heights[r] = std::max(heights[r], cells[r][c].height());
        }
    // The total is the label column plus all column widths: columns of 100 and 60 give 110 + 160 =
    // 270. The height is summed in the same way from the header.
    int w = kLabel;
    for (int x : widths)
        w += x;
    int h = kHeader;
    for (int y : heights)
        h += y;
    QImage out(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and smaller cells leave part of their place uncovered,
    // so the whole picture is filled first.
    out.fill(background);
    QPainter p(&out);
    p.setPen(ink);
    int x = kLabel;
    for (int c = 0; c < columns.size(); ++c) {
        p.drawText(QRect(x, 0, widths[c], kHeader), Qt::AlignCenter, columns[c]);
        x += widths[c];
    }
    int y = kHeader;
    for (int r = 0; r < rows.size(); ++r) {
        p.drawText(QRect(6, y, kLabel - 6, heights[r]), Qt::AlignVCenter | Qt::AlignLeft, rows[r]);
        // Back to the first column for each row; without this the cells would run on to the right,
        // out of the picture.
        x = kLabel;
        for (int c = 0; c < columns.size(); ++c) {
            p.drawImage(x, y, cells[r][c]);
            x += widths[c];
        }
        y += heights[r];
    }
    return out;
}

// The name goes into both the test's name and the file name of the screenshot, so it must keep to
// letters, digits and underscores, as GoogleTest demands of parameter names.
struct Theme {
    const char* name;
    bool dark;
};

class MaterialGallery : public ::testing::TestWithParam<Theme> {
protected:
    // Declared before the window and so destroyed after it, which keeps the clock alive while the
    // controls are taken down.
    test::VirtualScheduler clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    void SetUp() override {
        const ColorScheme scheme = ColorScheme::fromSeed(
            static_cast<QRgb>(defaultPrimaryColor),
            GetParam().dark ? Brightness::dark : Brightness::light, DynamicSchemeVariant::content);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        // Kept for the tests, which compare the drawn colours with the same roles the window was
        // given.
        roles = scheme.roles;
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(roles.surface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        window->resize(900, 700);
        ASSERT_TRUE(test::showAndWaitExposed(window.get()));
        // Focus goes only to widgets of the active window.
        window->activateWindow();
        // Fatal in SetUp, so the test body is not run when the window does not become active; the
        // focused column would otherwise look like the enabled one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    ColorRoles roles;
};

TEST_P(MaterialGallery, EveryControlInEveryState) {
    const QList<Control> all = controls();
    QList<QList<QImage>> cells;
    QStringList rows;
    QStringList columns;
    for (const char* name : kStateNames)
        columns << name;
    for (const Control& control : all) {
        rows << control.name;
        QList<QImage> row;
        // Five is the number of states; the index also picks the column, so the row comes out in
        // the order of the names.
        for (int s = 0; s < 5; ++s)
            row << cell(control, static_cast<State>(s), GetParam().dark, window.get());
        cells << row;
    }
    const QImage image = grid(cells, rows, columns, QColor::fromRgb(roles.surface),
                              QColor::fromRgb(roles.onSurface));
    // An empty result counts as a failure to save, so a missing picture fails the test.
    EXPECT_FALSE(
        test::saveScreenshot("material", QStringLiteral("controls_%1").arg(GetParam().name), image)
            .isEmpty());
    // The filled button's fill is the primary colour; disabled it is on-surface at 12 %.
    const QImage& filled = cells[0][0];
    // 22 pixels from the left of the cell: the margin of 6, then 16 into the button, which is bare
    // fill short of the label. At half height the rounded corners are out of the way.
    const QColor fill = filled.pixelColor(6 + 4 + 12, filled.height() / 2);
    EXPECT_EQ(fill.rgb(), QColor::fromRgb(roles.primary).rgb());
    const QImage& off = cells[0][4];
    const QColor offFill = off.pixelColor(6 + 4 + 12, off.height() / 2);
    const QColor surface = QColor::fromRgb(roles.surface);
    const QColor onSurface = QColor::fromRgb(roles.onSurface);
    // With a surface red of 250 and an onSurface red of 30 the wanted value is 250 - 220 * 0.12 =
    // 223.6, and 2 either way covers the rounding.
    EXPECT_NEAR(offFill.red(), surface.red() + (onSurface.red() - surface.red()) * 0.12, 2);
}

TEST_P(MaterialGallery, FieldsProgressAndBars) {
    clock.advance(1s);
    // The window is already on screen, so the page stays hidden until its own show() further down,
    // when all its controls are in place.
    auto* page = new QWidget(window.get());
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    auto* bar = new AppBar;
    bar->setTitle("<b>Page title</b>");
    bar->setLeading(new IconButton(IconButtonKind::standard, "arrow_back"));
    bar->setActions({new IconButton(IconButtonKind::standard, "search"),
                     new IconButton(IconButtonKind::standard, "more_vert")});
    column->addWidget(bar);
    auto* empty = new TextField;
    empty->setLabel("Empty with label");
    column->addWidget(empty);
    auto* hinted = new TextField;
    hinted->setLabel("Port");
    hinted->setHint("1 to 65535");
    hinted->setSuffix("ms");
    hinted->setText("7890");
    column->addWidget(hinted);
    auto* wrong = new TextField;
    wrong->setLabel("URL");
    wrong->setInputKind(TextInputKind::url);
    wrong->setLines(1, 5);
    wrong->setText("htp:/example");
    // The error is put there by hand to be seen in the picture; the test does not rely on the
    // field judging the address.
    wrong->setErrorText("Not a valid URL");
    // This mode cuts longer text, but the 12 characters already set fit well within 32 and stay
    // whole.
    wrong->setMaxLength(32);
    column->addWidget(wrong);
    auto* plain = new TextField(TextFieldBorder::borderless);
    plain->setHint("Search");
    column->addWidget(plain);
    auto* disabled = new TextField;
    disabled->setLabel("Disabled");
    disabled->setText("Cannot change");
    disabled->setEnabled(false);
    column->addWidget(disabled);
    column->addWidget(new Divider);
    auto* half = new LinearProgress;
    half->setValue(0.5);
    column->addWidget(half);
    // No value is set here, nor on the spinner below, which leaves both in their endless motion.
    auto* running = new LinearProgress;
    column->addWidget(running);
    auto* rings = new QHBoxLayout;
    auto* ring = new CircularProgress;
    ring->setValue(0.7);
    rings->addWidget(ring);
    auto* spinner = new CircularProgress;
    rings->addWidget(spinner);
    auto* tip = new QLabel("Tooltip text");
    tip->setTextFormat(Qt::PlainText);
    // Has to come before the label copies the tooltip palette, or the label would get the colours
    // from before this theme.
    MaterialStyle::applyTooltipPalette(roles);
    tip->setPalette(QToolTip::palette());
    // A plain label draws with the window roles, so it is pointed at the tooltip's text and base
    // colours to look like a real tooltip.
    tip->setForegroundRole(QPalette::ToolTipText);
    tip->setBackgroundRole(QPalette::ToolTipBase);
    tip->setAutoFillBackground(true);
    tip->setMargin(6);
    rings->addWidget(tip);
    auto* folded = new FloatingActionButton("add", "Folded");
    // Folding takes time on the clock; the 500 ms advanced before the grab are enough for it to
    // finish.
    folded->setExtended(false);
    rings->addWidget(folded);
    rings->addStretch();
    column->addLayout(rings);
    // The width is fixed and the height follows the content, so nothing is squeezed or left out of
    // the picture.
    page->resize(420, page->sizeHint().height());
    page->show();
    clock.advance(500ms);  // the indeterminate ones mid-cycle
    const QImage image = page->grab().toImage();
    EXPECT_FALSE(
        test::saveScreenshot("material", QStringLiteral("fields_%1").arg(GetParam().name), image)
            .isEmpty());
    // The title is shown as typed, tags and all.
    EXPECT_EQ(bar->title(), "<b>Page title</b>");
    EXPECT_EQ(bar->titleLabel()->textFormat(), Qt::PlainText);
    // The determinate bar: primary up to its middle, the track after.
    const QImage barImage = half->grab().toImage();
    // Read at a quarter and at three quarters, well away from the boundary at the middle: on a bar
    // 400 wide, pixel 100 is filled and pixel 300 is track.
    EXPECT_EQ(barImage.pixelColor(barImage.width() / 4, 1).rgb(),
              QColor::fromRgb(roles.primary).rgb());
    EXPECT_EQ(barImage.pixelColor(barImage.width() * 3 / 4, 1).rgb(),
              QColor::fromRgb(roles.surfaceContainerHighest).rgb());
    // Tooltips: the inverse surface.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase).rgb(),
              QColor::fromRgb(roles.inverseSurface).rgb());
}

// Runs each test of the class once per theme, and the function at the end makes the names end in
// light and dark instead of a number.
INSTANTIATE_TEST_SUITE_P(Themes, MaterialGallery,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

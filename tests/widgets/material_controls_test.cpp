// The standard controls: their colours as rendered, and how they answer clicks and keys.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/material_switch.h"
#include "widgets/material/radio_group.h"
#include "widgets/material/text_field.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// top over bottom at opacity, both opaque results as the painter makes them.
QColor blend(QColor bottom, QRgb top, double opacity) {
    // The alpha of top is dropped here: only the three colour channels are mixed, so opacity alone
    // sets the weight.
    const QColor t = QColor::fromRgba(top);
    // Each channel moves from the bottom value towards the top one by the opacity and is rounded
    // to nearest: 0 over 255 at 0.12 gives 224.4, so 224.
    auto mix = [&](int b, int c) { return int(std::lround(b + (c - b) * opacity)); };
    return QColor(mix(bottom.red(), t.red()), mix(bottom.green(), t.green()),
                  mix(bottom.blue(), t.blue()));
}

// The largest difference in a single channel, so a tolerance of 2 binds red, green and blue
// separately: (10, 10, 10) and (12, 9, 10) are 2 apart. Alpha is not compared.
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// The pixel of the label farthest from the container: the inside of a thick glyph stroke.
QColor contentPixel(const QImage& image, QRect area, QColor container) {
    // Starting from the container means that an area with no glyph gives the container back, and
    // the caller's content check then fails unless the two colours nearly match.
    QColor best = container;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Edge pixels of a glyph are mixtures of text and container and so lie nearer to the
            // container than the solid inside of a stroke does.
            if (distance(c, container) > distance(best, container))
                best = c;
        }
    return best;
}

enum class Look { enabled, hovered, pressed, disabled };

// One row of the table below: a button kind in one look, with functions in place of fixed colours,
// so that the same row serves both the light and the dark scheme.
struct ButtonCase {
    ButtonKind kind;
    Look look;
    // From the scheme and the background: the container and the content as they must show.
    std::function<QColor(const ColorRoles&, QColor background)> container;
    // Receives the container colour that is wanted, not the one measured, so an error in the
    // container does not shift the expected content as well.
    std::function<QColor(const ColorRoles&, QColor container)> content;
};

QColor over(QColor bottom, QRgb top, double opacity) {
    return blend(bottom, top, opacity);
}

// Draws five kinds in four looks under two brightnesses, 40 buttons in all, and reads two pixels
// from each: one of the bare container and one of the label.
TEST(MaterialButtons, RenderTheirSchemeColoursInEveryState) {
    const auto bg = [](const ColorRoles&, QColor background) { return background; };
    const auto disabledFill = [](const ColorRoles& r, QColor b) {
        return over(b, r.onSurface, 0.12);
    };
    // The text is laid over the finished container, so disabled layers add up. With a background
    // channel of 255 and onSurface 0, the filled container becomes 224 and its text 224 - 224 *
    // 0.38, which is 139.
    const auto disabledText = [](const ColorRoles& r, QColor c) {
        return over(c, r.onSurface, 0.38);
    };
    // A pointer to member names the role without needing a scheme; the value is read only when the
    // returned function is called with the roles of the current pass.
    const auto plain = [](QRgb ColorRoles::*role) {
        return [role](const ColorRoles& r, QColor) { return QColor::fromRgb(r.*role); };
    };
    // A hovered or pressed button shows its own content colour thinly over its fill: a fill
    // channel of 100 under content 200 at 0.10 gives 110.
    const auto layered = [](QRgb ColorRoles::*fill, QRgb ColorRoles::*content, double share) {
        // The capture is by copy because the returned function is called long after these
        // parameters have gone.
        return [=](const ColorRoles& r, QColor) {
            return over(QColor::fromRgb(r.*fill), r.*content, share);
        };
    };
    // For the kinds with no fill of their own: the layer goes straight over the window's
    // background, which arrives as the second argument.
    const auto layeredOnBg = [](QRgb ColorRoles::*content, double share) {
        return [=](const ColorRoles& r, QColor b) { return over(b, r.*content, share); };
    };
    using R = ColorRoles;
    // Outlined and text buttons keep the bare background when disabled, while the other three
    // kinds take the disabled fill. Hover and press change only the container; the label keeps its
    // role.
    const ButtonCase cases[] = {
        {ButtonKind::filled, Look::enabled, plain(&R::primary), plain(&R::onPrimary)},
        {ButtonKind::filled, Look::hovered, layered(&R::primary, &R::onPrimary, 0.08),
         plain(&R::onPrimary)},
        {ButtonKind::filled, Look::pressed, layered(&R::primary, &R::onPrimary, 0.10),
         plain(&R::onPrimary)},
        {ButtonKind::filled, Look::disabled, disabledFill, disabledText},
        {ButtonKind::tonal, Look::enabled, plain(&R::secondaryContainer),
         plain(&R::onSecondaryContainer)},
        {ButtonKind::tonal, Look::hovered,
         layered(&R::secondaryContainer, &R::onSecondaryContainer, 0.08),
         plain(&R::onSecondaryContainer)},
        {ButtonKind::tonal, Look::pressed,
         layered(&R::secondaryContainer, &R::onSecondaryContainer, 0.10),
         plain(&R::onSecondaryContainer)},
        {ButtonKind::tonal, Look::disabled, disabledFill, disabledText},
        {ButtonKind::outlined, Look::enabled, bg, plain(&R::primary)},
        {ButtonKind::outlined, Look::hovered, layeredOnBg(&R::primary, 0.08), plain(&R::primary)},
        {ButtonKind::outlined, Look::pressed, layeredOnBg(&R::primary, 0.10), plain(&R::primary)},
        {ButtonKind::outlined, Look::disabled, bg, disabledText},
        {ButtonKind::text, Look::enabled, bg, plain(&R::primary)},
        {ButtonKind::text, Look::hovered, layeredOnBg(&R::primary, 0.08), plain(&R::primary)},
        {ButtonKind::text, Look::pressed, layeredOnBg(&R::primary, 0.10), plain(&R::primary)},
        {ButtonKind::text, Look::disabled, bg, disabledText},
        {ButtonKind::elevated, Look::enabled, plain(&R::surfaceContainerLow), plain(&R::primary)},
        {ButtonKind::elevated, Look::hovered, layered(&R::surfaceContainerLow, &R::primary, 0.08),
         plain(&R::primary)},
        {ButtonKind::elevated, Look::pressed, layered(&R::surfaceContainerLow, &R::primary, 0.10),
         plain(&R::primary)},
        {ButtonKind::elevated, Look::disabled, disabledFill, disabledText},
    };
    for (const bool dark : {false, true}) {
        QWidget window;
        const ColorScheme scheme =
            ColorScheme::fromSeed(0xFF6750A4, dark ? Brightness::dark : Brightness::light,
                                  DynamicSchemeVariant::tonalSpot);
        // The buttons are created as children of this window, so they draw with the same scheme
        // that the expected colours are taken from.
        AppTheme::provideScope(&window, AppTheme::fromScheme(scheme));
        const ColorRoles& roles = scheme.roles;
        const QColor background = QColor::fromRgb(roles.surface);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        // Where a button has no fill the window shows through, so the window itself must paint the
        // surface colour the table expects there.
        window.setAutoFillBackground(true);
        for (const ButtonCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << (dark ? "dark " : "light ") << "kind "
                                              << int(c.kind) << " look " << int(c.look));
            auto* button = new MaterialButton(c.kind, QStringLiteral("HH"), &window);
            QFont font = button->font();
            // Large bold letters give strokes wide enough to hold pixels of the pure text colour;
            // in thin ones every pixel could be a blend with the container.
            font.setPixelSize(28);
            font.setBold(true);
            button->setFont(font);
            // The window has no layout, so size and place are set by hand, and only after the
            // font, since the size hint depends on it.
            button->resize(button->sizeHint());
            button->move(10, 10);
            // No pointer is moved: this attribute is what underMouse() reports, so setting it is
            // enough to bring up the hovered look.
            if (c.look == Look::hovered)
                button->setAttribute(Qt::WA_UnderMouse, true);
            // setDown changes the look without a click, so no signal of a press is sent.
            if (c.look == Look::pressed)
                button->setDown(true);
            if (c.look == Look::disabled)
                button->setEnabled(false);
            window.resize(button->width() + 20, button->height() + 20);
            const QImage image = window.grab().toImage();
            // Drops the outer 4 pixels on each side before sampling. The container is then read 16
            // pixels in from the button's left edge at half height, and the label is searched from
            // 28 pixels in.
            const QRect shape = button->geometry().adjusted(4, 4, -4, -4);
            // Inside the rounded end, clear of the label.
            const QColor container = image.pixelColor(shape.left() + 12, shape.center().y());
            const QColor wantContainer = c.container(roles, background);
            EXPECT_LE(distance(container, wantContainer), 2)
                << container.name().toStdString() << " want " << wantContainer.name().toStdString();
            const QColor content = contentPixel(image, shape.adjusted(24, 4, -24, -4), container);
            const QColor wantContent = c.content(roles, wantContainer);
            // One step looser than the container check, since the label is drawn by the font
            // renderer on top of a container that may itself be rounded.
            EXPECT_LE(distance(content, wantContent), 3)
                << content.name().toStdString() << " want " << wantContent.name().toStdString();
            // All buttons share one place in the window, so each must be gone before the next is
            // grabbed, or they would be drawn over one another.
            delete button;
        }
    }
}

// Order of the members matters: the layout needs the window to exist already, and the clock,
// declared first, is destroyed last, after the controls in the window. The window owns the layout
// and what is added to it.
struct ControlsTest : ::testing::Test {
    test::VirtualScheduler clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QHBoxLayout* layout = new QHBoxLayout(window.get());

    // A failed ASSERT here leaves only this helper; the test is marked as failed but its body
    // still goes on.
    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

TEST_F(ControlsTest, SwitchTogglesOncePerClickOrSpaceAndSlidesItsThumb) {
    auto* toggle = new MaterialSwitch;
    layout->addWidget(toggle);
    show();
    // Connected before the first click, so the counts below run on through the whole test: one for
    // the click, one for the space key and one for the change from code.
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    EXPECT_EQ(toggle->sizeHint().height(), 40);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_LT(toggle->position(), 1.0);  // on its way
    // Time in the animation moves only with this clock. The slide is over within 250 ms, so the
    // end position can be compared exactly.
    clock.advance(250ms);
    EXPECT_DOUBLE_EQ(toggle->position(), 1.0);

    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggled.count(), 2);
    clock.advance(250ms);
    EXPECT_DOUBLE_EQ(toggle->position(), 0.0);

    // Set from code: no slide.
    toggle->setChecked(true);
    // The clock has not been advanced since the call, so the thumb must already be at its end. The
    // toggled signal is still sent, as the third count shows.
    EXPECT_DOUBLE_EQ(toggle->position(), 1.0);
    EXPECT_EQ(toggled.count(), 3);
}

TEST_F(ControlsTest, IconButtonDrawsItsIconAndRunsTheHandlerOfItsData) {
    int presses = 0;
    auto* withHandler = new IconButton(IconButtonKind::filled,
                                       IconButtonData{IconData{"add"}, [&presses] { ++presses; }});
    // Data with an empty handler makes a disabled button, so the click on it further down has
    // nothing to run.
    auto* without = new IconButton(IconButtonKind::filled, IconButtonData{IconData{"add"}, {}});
    auto* unknown = new IconButton(IconButtonKind::filled, "no_such_icon");
    auto* compact = new IconButton(IconButtonKind::standard, "add");
    compact->setCompact(true);
    auto* smallest = new IconButton(IconButtonKind::tonal, "add");
    smallest->setCompact(true);
    // Compact alone gives 40 by 32. With narrower padding and a 20 pixel icon the width comes down
    // as well, to 32 by 32.
    smallest->setPadding(4, 0);
    smallest->setIconSize(20);
    for (QWidget* w : {static_cast<QWidget*>(withHandler), static_cast<QWidget*>(without),
                       static_cast<QWidget*>(unknown), static_cast<QWidget*>(compact),
                       static_cast<QWidget*>(smallest)})
        layout->addWidget(w);
    show();
    EXPECT_EQ(withHandler->size(), QSize(40, 40));
    EXPECT_EQ(compact->size(), QSize(40, 32));
    EXPECT_EQ(smallest->size(), QSize(32, 32));

    QTest::mouseClick(withHandler, Qt::LeftButton);
    QTest::mouseClick(without, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(without->isEnabled());

    // The glyph is drawn in the content colour over the container; an unknown name draws none.
    const ColorRoles& roles = materialRoles(withHandler);
    // Scans x and y from 8 to 31, the middle 24 by 24 of a 40 by 40 button, and adds one for each
    // pixel within 8 of onPrimary. One set of roles does for both buttons, as both are filled and
    // share a window.
    const auto glyphPixels = [&](QWidget* button) {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int y = 8; y < 32; ++y)
            for (int x = 8; x < 32; ++x)
                count += distance(image.pixelColor(x, y), QColor::fromRgb(roles.onPrimary)) <= 8;
        return count;
    };
    EXPECT_GT(glyphPixels(withHandler), 20);
    EXPECT_EQ(glyphPixels(unknown), 0);
}

TEST_F(ControlsTest, FloatingButtonFoldsItsLabelAwayAndBack) {
    auto* fab = new FloatingActionButton("add", "New profile");
    layout->addWidget(fab, 0, Qt::AlignLeft);
    show();
    // The full width depends on the font, so it is measured here and serves as the reference for
    // the fold and for the return.
    const int extended = fab->sizeHint().width();
    EXPECT_GT(extended, FloatingActionButton::kHeight);
    EXPECT_EQ(fab->sizeHint().height(), FloatingActionButton::kHeight);

    fab->setExtended(false);
    // The first 100 ms catch the label partly folded; the next 150 ms bring the total to 250, by
    // when only the square of the icon is left.
    clock.advance(100ms);
    const int midway = fab->sizeHint().width();
    EXPECT_LT(midway, extended);
    clock.advance(150ms);
    EXPECT_EQ(fab->sizeHint().width(), FloatingActionButton::kHeight);  // the icon alone
    EXPECT_DOUBLE_EQ(fab->labelShare(), 0.0);

    fab->setExtended(true);
    clock.advance(250ms);
    EXPECT_EQ(fab->sizeHint().width(), extended);
}

TEST_F(ControlsTest, RadioGroupReportsEachPressAndTheAbsentValueOnToggleOff) {
    std::vector<std::optional<QString>> reports;
    // Reports are gathered in a vector declared before the group, so it outlives the callback that
    // holds a reference to it.
    RadioGroup<QString> group([&](std::optional<QString> v) { reports.push_back(v); });
    auto* a = new RadioButton("a");
    auto* b = new RadioButton("b");
    auto* fixed = new RadioButton("fixed");
    a->setToggleable(true);
    b->setToggleable(true);
    for (auto* r : {a, b, fixed})
        layout->addWidget(r);
    group.add(a, "a");
    group.add(b, "b");
    group.add(fixed, "fixed");
    show();

    // Moving the choice from a to b unchecks a but sends only the new value; there is no separate
    // report for the one that was left.
    QTest::mouseClick(a, Qt::LeftButton);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);  // selected and toggleable: cleared
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(group.value(), std::nullopt);
    QTest::mouseClick(fixed, Qt::LeftButton);
    QTest::mouseClick(fixed, Qt::LeftButton);  // selected, not toggleable: no report
    EXPECT_TRUE(fixed->isChecked());

    // Five presses make four reports: a, b, nothing, fixed. The second press on the fixed button
    // changes nothing and so is not reported.
    const std::vector<std::optional<QString>> want = {"a", "b", std::nullopt, "fixed"};
    EXPECT_EQ(reports, want);
}

TEST_F(ControlsTest, TextFieldErrorLengthLimitAndEnter) {
    auto* field = new TextField;
    field->setLabel("Name");
    layout->addWidget(field);
    show();
    QSignalSpy submitted(field, &TextField::submitted);
    QPlainTextEdit* editor = field->editor();
    editor->setFocus();

    // The error text shows under the field as plain text, and clears.
    const QString error = "<b>bad</b>";
    // The tags are there on purpose: if the label took the text as rich text they would vanish
    // from view. The label is then found by its exact text.
    field->setErrorText(error);
    QLabel* shown = nullptr;
    for (QLabel* label : field->findChildren<QLabel*>())
        if (label->text() == error)
            shown = label;
    // A fatal check, because the pointer is used right after it.
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    // The point at the editor's full height is the first row below it, so the label must start
    // lower still.
    EXPECT_GT(shown->y(), editor->mapTo(field, QPoint(0, editor->height())).y());
    field->setErrorText({});
    EXPECT_FALSE(shown->isVisible());

    // The limit counts characters as seen: a flag is one.
    field->setMaxLength(4);
    // This limit is set without a mode, and then it holds for typing and for text set from code
    // alike.
    QTest::keyClicks(editor, "abcdef");
    EXPECT_EQ(field->text(), "abcd");
    // The flag takes four UTF-16 units in a QString but counts once: a, b, the flag and x make
    // four, so y and z are cut. The letter after the escapes must not be a hex digit, or the
    // compiler would read it as part of the last escape.
    field->setText(QString::fromUtf8("ab\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5xyz"));
    EXPECT_EQ(field->text(), QString::fromUtf8("ab\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5x"));

    QTest::keyClick(editor, Qt::Key_Return);
    // Must be fatal, since the next line reads the first recorded signal and needs it to be there.
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), field->text());
    EXPECT_FALSE(field->text().contains('\n'));
}

TEST_F(ControlsTest, TextFieldThatTakesNewLinesDoesNotSubmitOnEnter) {
    auto* field = new TextField;
    field->setLines(1, 3);
    field->setSubmitOnEnter(false);
    layout->addWidget(field);
    show();
    QSignalSpy submitted(field, &TextField::submitted);
    // Taken while the field is empty, as the height to compare with once the Return key has added
    // a second line.
    const int oneLine = field->editor()->height();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "a");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClicks(field->editor(), "b");
    EXPECT_EQ(field->text(), "a\nb");
    EXPECT_EQ(submitted.count(), 0);
    EXPECT_GT(field->editor()->height(), oneLine);  // grew to two lines
}

// A limit that only refuses typing: what code sets stays whole and can be shortened, typing
// never makes the text longer than the limit, and no counter shows when it is switched off.
struct TextFieldLimitTest : ControlsTest {
    // Created without a parent; adding it to the layout in SetUp hands it over to the window,
    // which deletes it.
    TextField* field = new TextField;

    void SetUp() override {
        field->setMaxLength(5, LengthLimitMode::refuseTyping);
        field->setCounterVisible(false);
        layout->addWidget(field);
        show();
        field->editor()->setFocus();
    }
};

TEST_F(TextFieldLimitTest, TypingStopsAtTheLimitAndAPasteIsCut) {
    QTest::keyClicks(field->editor(), "abcdefg");
    EXPECT_EQ(field->text(), "abcde");
    // Emptied first so that the whole limit of five is free again. The ten characters then arrive
    // as one insertion, as a paste would, and the first five are kept.
    field->setText(QString());
    field->editor()->insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(field->text(), "01234");
}

TEST_F(TextFieldLimitTest, ALongerTextSetByCodeStaysWholeAndCanOnlyGetShorter) {
    QSignalSpy changed(field, &TextField::textChanged);
    // These 21 characters are far over the limit of five. Another letter would make 22 and is
    // refused, while Backspace to 20 is accepted although 20 is still too many.
    field->setText(QStringLiteral("a text well over five"));
    EXPECT_EQ(field->text(), "a text well over five");
    QTest::keyClick(field->editor(), Qt::Key_X);
    EXPECT_EQ(field->text(), "a text well over five") << "typing made it longer";
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "a text well over fiv");
    // Replacing a selection by as much is not making it longer.
    QTest::keyClick(field->editor(), Qt::Key_Left, Qt::ShiftModifier);
    // Shift and Left selected the final v, so y takes its place and the length stays at 20.
    QTest::keyClick(field->editor(), Qt::Key_Y);
    EXPECT_EQ(field->text(), "a text well over fiy");
    EXPECT_EQ(changed.last().at(0).toString(), field->text());
}

TEST_F(TextFieldLimitTest, ALimitSetOverALongerTextKeepsIt) {
    auto* other = new TextField;
    layout->addWidget(other);
    // Here the text comes first and the limit after it, the reverse of the fixture's order, so a
    // second field is needed.
    other->setText(QStringLiteral("twelve chars"));
    other->setMaxLength(5, LengthLimitMode::refuseTyping);
    EXPECT_EQ(other->text(), "twelve chars");
    // The cutting mode still cuts, and counts.
    other->setMaxLength(5);
    EXPECT_EQ(other->text(), "twelv");
}

TEST_F(TextFieldLimitTest, TheCounterShowsOnlyWhenWanted) {
    // Looks for a visible child label containing a slash. isVisible is true only in a window that
    // is shown, which SetUp has seen to.
    auto visibleCounter = [](TextField* f) {
        for (QLabel* label : f->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains('/'))
                return true;
        }
        return false;
    };
    QTest::keyClicks(field->editor(), "ab");
    EXPECT_FALSE(visibleCounter(field));
    // Nothing more is typed after this, so the counter has to appear by the switch alone.
    field->setCounterVisible(true);
    EXPECT_TRUE(visibleCounter(field));
}

}  // namespace

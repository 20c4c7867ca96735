// The theme page and the backup and restore page on the running application in a real window:
// taps, long presses, dialogs and the slider through QTest input; the settings, the database and
// a real WebDAV server read back.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>

#include "../backup/zip_builder.h"
#include "actions/backup_action.h"
#include "apache_dav_server.h"
#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "settings_fixture.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/tooltip_text.h"
#include "views/backup/backup_and_restore.h"
#include "views/backup/restore_options_dialog.h"
#include "views/backup/webdav_form_dialog.h"
#include "views/theme/palette_dialog.h"
#include "views/theme/text_scale_slider.h"
#include "views/theme/theme_view.h"
#include "widgets/card/common_card.h"
#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette.h"
#include "widgets/common/color_scheme_box.h"
#include "widgets/common/disabled_mask.h"
#include "widgets/common/effect_gesture_detector.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/fade_boxes.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// An opaque colour, alpha in the top byte. It stands at index 5 of the default list, which is why
// a fresh page shows `ColorTile_5` selected.
constexpr qint64 kDefault = 0xFFD8C0C3;

// A small profile whose one proxy points at the local machine. Tests import the same text under
// different file names to get separate profiles, so these have to be told apart by id and not by
// content.
constexpr char kProfileA[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01"]}
rules:
  - MATCH,Proxy
)";

// Adds theme and dialog helpers to the settings fixture. The theme is read from the running
// provider container and not from the preferences file, so a check right after a click need not
// wait for the debounced save.
class ThemeBackupFixture : public SettingsFixture {
public:
    ThemeProps theme() const { return rootContainer().read(themeSettingProvider); }
    // Mounts the application first if needed, since the setting lives in its container. A later
    // `open()` then finds it mounted and ignores the size it is given.
    void setTheme(const std::function<void(ThemeProps&)>& change) {
        if (!application())
            ASSERT_TRUE(mountAt({1000, 760}));
        updateSetting(themeSettingProvider, change);
        drawFrames(10);
    }

    QWidget* tile(const QString& name) const { return find<QWidget>(name); }
    // A tile that is missing, or has no colour box inside, reads as not selected, the same as one
    // that is shown unselected.
    bool tileSelected(const QString& name) const {
        QWidget* t = tile(name);
        auto* box = t ? t->findChild<ColorSchemeBox*>() : nullptr;
        return box && box->card()->isSelected();
    }
    // Counts up from `ColorTile_0` until a name is missing, so the numbering must have no gaps.
    // The system and add tiles have names without a number and are left out.
    int colourTiles() const {
        int count = 0;
        while (tile(QStringLiteral("ColorTile_%1").arg(count)))
            ++count;
        return count;
    }

    void longPress(QWidget* target) {
        ASSERT_NE(target, nullptr);
        // The system tile has no long press of its own: the press lands on the tile.
        QWidget* detector = target->findChild<EffectGestureDetector*>();
        if (!detector)
            detector = target;
        const QPoint centre = detector->rect().center();
        // The long press can rebuild the page and destroy the pressed widget while the button is
        // still down. The guarded pointer turns null then, and the release is skipped.
        QPointer<QWidget> held(detector);
        QTest::mousePress(detector, Qt::LeftButton, {}, centre);
        // Moves the fixture's clock just past the long press delay while the button is held; the
        // frames drawn next let the gesture fire.
        clock.advance(EffectGestureDetector::kLongPressDelay + 10ms);
        drawFrames(5);
        if (held)
            QTest::mouseRelease(held, Qt::LeftButton, {}, centre);
        drawFrames(20);
    }

    // Presses the button of the dialog on top whose text is text.
    void press(const QString& text) {
        ModalRoute* route = dialogRoute();
        ASSERT_NE(route, nullptr) << "no dialog";
        // The text has to match exactly. The search covers the top dialog alone, so a button with
        // the same text on the page below is not pressed.
        for (auto* button : route->view()->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                click(button);
                // Leaves at once, because the click may have closed the dialog and left the other
                // pointers in the list dangling.
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }
    void confirm() { press(AppLocalizations().confirm()); }
    bool dialogShows(const QString& text) const {
        // Text edits are added to the collected texts through their plain text. The match is by
        // substring, so a short text is also found inside a longer message.
        QStringList texts = topRouteTexts();
        if (Route* top = navigator()->topRoute(); top && top->view()) {
            for (QTextEdit* edit : top->view()->findChildren<QTextEdit*>())
                texts << edit->toPlainText();
        }
        for (const QString& shown : texts) {
            if (shown.contains(text))
                return true;
        }
        return false;
    }
    // Waits until the dialog on top shows the text.
    bool waitForDialogText(const QString& text, qint64 limitMs = 30000) {
        // The route is looked up again at each poll, since the dialog may open late or replace
        // another one. Requiring a dialog keeps the same words on the page itself from ending the
        // wait.
        return settle([&] { return dialogRoute() && dialogShows(text); }, limitMs);
    }

    // Reads the flag that backup and restore share. It can stay up for a while after the result
    // dialog appears, so tests wait for it to drop before they start the next operation.
    bool busy() const { return rootContainer().read(loadingProvider(LoadingTag::backup_restore)); }
};

// ----- theme page -----

class ThemeViewTest : public ThemeBackupFixture {};

TEST_F(ThemeViewTest, GridColumnsFollowTheWidth) {
    struct Case {
        double width;
        int columns;
        double tile;
    };
    // A tile gets the width left after the gaps of 16, shared by the columns: at 500, six columns
    // leave 500 - 5 * 16 = 420, so 70 each. At 96 there are still three columns, with (96 - 32) /
    // 3 for each.
    for (const Case& c : {Case{500, 6, 70}, Case{150, 3, (150.0 - 32) / 3}, Case{96, 3, 64.0 / 3},
                          Case{577, 7, (577.0 - 96) / 7}}) {
        const ColorGridMetrics m = ColorGridMetrics::of(c.width);
        EXPECT_EQ(m.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(m.tile, c.tile) << c.width;
    }
    // The page lays its tiles out by the same rule, 16 apart inside margins of 16.
    ASSERT_TRUE(open<ThemeView>({1000, 760}));
    QWidget* first = tile(QStringLiteral("ColorTile_system"));
    QWidget* second = tile(QStringLiteral("ColorTile_0"));
    ASSERT_TRUE(first && second);
    const int gridWidth = first->parentWidget()->width();
    // The parent's width includes both side margins of 16, while the metrics take the width inside
    // them.
    const ColorGridMetrics m = ColorGridMetrics::of(gridWidth - 32);
    EXPECT_EQ(first->x(), 16);
    // Widgets sit on whole pixels and the computed width can be fractional, hence the tolerance of
    // one.
    EXPECT_NEAR(first->width(), m.tile, 1);
    EXPECT_NEAR(second->x() - first->x(), m.tile + 16, 1);
}

TEST_F(ThemeViewTest, FreshInstallationShowsTheDefaults) {
    ASSERT_TRUE(open<ThemeView>());
    auto* dark = find<CommonCard>(QStringLiteral("ThemeMode_dark"));
    auto* light = find<CommonCard>(QStringLiteral("ThemeMode_light"));
    ASSERT_TRUE(dark && light);
    EXPECT_TRUE(dark->isSelected());
    EXPECT_FALSE(light->isSelected());
    // The seven are the stored colours; the system tile and the add tile come on top of them.
    EXPECT_EQ(colourTiles(), 7);
    EXPECT_NE(tile(QStringLiteral("ColorTile_add")), nullptr);
    EXPECT_TRUE(tileSelected(QStringLiteral("ColorTile_5")));
    EXPECT_FALSE(tileSelected(QStringLiteral("ColorTile_system")));
    // The reset button is absent while the colours are at their defaults, and shows up below once
    // another colour is chosen.
    EXPECT_EQ(find<QWidget>(QStringLiteral("ResetColorsButton")), nullptr);
    auto* variant = find<FilledButton>(QStringLiteral("SchemeVariantButton"));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->text(), u"Content");
    EXPECT_EQ(find<QLabel>(QStringLiteral("TextScalePercent"))->text(), u"100%");

    click(light->surface());
    EXPECT_EQ(theme().themeMode, ThemeMode::light);
    click(tile(QStringLiteral("ColorTile_0")));
    EXPECT_EQ(theme().primaryColor, 0xFF795548);
    EXPECT_NE(find<QWidget>(QStringLiteral("ResetColorsButton")), nullptr);
    click(tile(QStringLiteral("ColorTile_system")));
    // Choosing the system's colours is stored as no colour at all, not as a colour value. The mode
    // picked before must survive both colour choices.
    EXPECT_EQ(theme().primaryColor, std::nullopt);
    EXPECT_EQ(theme().themeMode, ThemeMode::light);
}

// `selected` is the colour chosen before the deletion and `after` the one expected once it is
// done; no value stands for the system's colours.
struct DeleteCase {
    const char* name;
    std::optional<qint64> selected;
    int marked;  // index in the default list
    std::optional<qint64> after;
    // Named by the position after the deletion. Removing index 0 or 1 moves the default colour
    // from 5 to 4, so `ColorTile_4` is expected there.
    QString selectedTile;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class ThemeDeleteTable : public ThemeBackupFixture,
                         public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ThemeDeleteTable, DeletingAColourKeepsASensibleSelection) {
    const DeleteCase& c = GetParam();
    setTheme([&](ThemeProps& p) { p.primaryColor = c.selected; });
    ASSERT_TRUE(open<ThemeView>());
    // Read from a default `ThemeProps`, which matches the page because the setup changes the
    // chosen colour and leaves the list alone. It must be taken before the deletion shifts the
    // indices.
    const qint64 marked = ThemeProps{}.primaryColors.at(c.marked);
    longPress(tile(QStringLiteral("ColorTile_%1").arg(c.marked)));
    // Delete mode: cancel in the header, no add tile, the delete button on the marked tile.
    EXPECT_NE(find<QWidget>(QStringLiteral("CancelDeleteButton")), nullptr);
    EXPECT_EQ(tile(QStringLiteral("ColorTile_add")), nullptr);
    auto* del = find<IconButton>(QStringLiteral("DeleteColorButton"));
    ASSERT_NE(del, nullptr);
    // Being a direct child of the marked tile shows that the button belongs to this colour and not
    // to a neighbour.
    EXPECT_EQ(del->parentWidget(), tile(QStringLiteral("ColorTile_%1").arg(c.marked)));
    click(del);
    confirm();
    EXPECT_FALSE(theme().primaryColors.contains(marked));
    EXPECT_EQ(theme().primaryColors.size(), 6);
    EXPECT_EQ(theme().primaryColor, c.after);
    EXPECT_TRUE(tileSelected(c.selectedTile)) << c.selectedTile.toStdString();
    EXPECT_EQ(find<QWidget>(QStringLiteral("CancelDeleteButton")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    ThemeViewTest, ThemeDeleteTable,
    ::testing::Values(
        // The selected colour goes while the default is still there: the default is chosen.
        DeleteCase{"SelectedWithDefaultLeft", 0xFF795548, 0, kDefault,
                   QStringLiteral("ColorTile_4")},
        // The default itself goes while chosen: the system's colours.
        DeleteCase{"DefaultItself", kDefault, 5, std::nullopt, QStringLiteral("ColorTile_system")},
        // Another colour goes: the choice stays.
        DeleteCase{"NotSelected", kDefault, 1, kDefault, QStringLiteral("ColorTile_4")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeViewTest, DeleteModeEndsWithBackCancelAndTap) {
    ASSERT_TRUE(open<ThemeView>());
    auto* view = find<ThemeView>();
    // The number of routes with the page open. Back must leave it unchanged while a mark is set
    // and lower it when none is.
    const int depth = int(navigator()->routes().size());
    longPress(tile(QStringLiteral("ColorTile_2")));
    ASSERT_EQ(view->deleteMark(), ThemeProps{}.primaryColors.at(2));
    // The system tile has no delete mode.
    view->setDeleteMark(std::nullopt);
    // The earlier mark has to be gone before the system tile is pressed; only then does an empty
    // mark afterwards show that this press set none.
    drawFrames(5);
    longPress(tile(QStringLiteral("ColorTile_system")));
    EXPECT_EQ(view->deleteMark(), std::nullopt);

    longPress(tile(QStringLiteral("ColorTile_2")));
    ASSERT_TRUE(view->deleteMark());
    // Back leaves delete mode only.
    Navigator::back(window);
    drawFrames(20);
    EXPECT_EQ(int(navigator()->routes().size()), depth);
    EXPECT_EQ(view->deleteMark(), std::nullopt);
    longPress(tile(QStringLiteral("ColorTile_2")));
    click(find<QWidget>(QStringLiteral("CancelDeleteButton")));
    EXPECT_EQ(view->deleteMark(), std::nullopt);
    // Entering and leaving delete mode three times must not have touched the stored list.
    EXPECT_EQ(theme().primaryColors, ThemeProps{}.primaryColors);
    // Outside delete mode back leaves the page.
    Navigator::back(window);
    // The route may leave the navigator's list some time after back is pressed. The wait's result
    // is not used; the comparison after it decides.
    settle([&] { return int(navigator()->routes().size()) < depth; }, 3000);
    EXPECT_LT(int(navigator()->routes().size()), depth);
}

TEST_F(ThemeViewTest, ResetAndSchemeVariant) {
    // Each field is moved off its default. The mode and `pureBlack` are here to show that the
    // reset leaves them alone, while the colour and the list are here to be reset.
    setTheme([](ThemeProps& p) {
        p.primaryColor = 0xFF03A9F4;
        p.primaryColors.removeAt(0);
        p.themeMode = ThemeMode::light;
        p.pureBlack = true;
    });
    ASSERT_TRUE(open<ThemeView>());
    // A dismissed choice writes nothing; a chosen one only the variant.
    click(find<QWidget>(QStringLiteral("SchemeVariantButton")));
    ASSERT_NE(dialog<OptionsDialog<DynamicSchemeVariant>>(), nullptr);
    EXPECT_EQ(dialog<OptionsDialog<DynamicSchemeVariant>>()->rows().size(), 9);
    // The whole struct is kept, so that the comparisons below also catch a write to a field that
    // nobody asked to change.
    const ThemeProps before = theme();
    tapBarrier();
    EXPECT_EQ(theme(), before);
    click(find<QWidget>(QStringLiteral("SchemeVariantButton")));
    choose<DynamicSchemeVariant>(7);
    // Built from the snapshot with a single field changed. Index 7 of the dialog has to be the
    // rainbow variant, so a new order of the options breaks this case.
    ThemeProps expected = before;
    expected.schemeVariant = DynamicSchemeVariant::rainbow;
    EXPECT_EQ(theme(), expected);
    EXPECT_EQ(find<FilledButton>(QStringLiteral("SchemeVariantButton"))->text(), u"Rainbow");

    click(find<QWidget>(QStringLiteral("ResetColorsButton")));
    confirm();
    // Three fields go back: the chosen colour, the list and the variant. Light mode and
    // `pureBlack` stay in `expected` as they were set at the start.
    expected.primaryColor = kDefault;
    expected.primaryColors = ThemeProps{}.primaryColors;
    expected.schemeVariant = DynamicSchemeVariant::content;
    EXPECT_EQ(theme(), expected);
    EXPECT_EQ(find<QWidget>(QStringLiteral("ResetColorsButton")), nullptr);
    EXPECT_TRUE(tileSelected(QStringLiteral("ColorTile_5")));
}

TEST_F(ThemeViewTest, TextScaleSliderAndPercent) {
    struct Case {
        double scale;
        const char16_t* shown;
    };
    ASSERT_TRUE(open<ThemeView>());
    // The percentage is rounded to the nearest whole, halves upwards: 1.125 is 112.5 and shows as
    // 113%, while 1.234 shows as 123%.
    for (const Case& c : {Case{1.234, u"123%"}, Case{1.125, u"113%"}, Case{0.8, u"80%"}}) {
        // Set with scaling switched off, so the label must follow the stored scale even when it is
        // not applied.
        setTheme([&](ThemeProps& p) { p.textScale = {false, c.scale}; });
        EXPECT_EQ(find<QLabel>(QStringLiteral("TextScalePercent"))->text(), c.shown) << c.scale;
    }
    auto* slider = find<TextScaleSlider>();
    ASSERT_NE(slider, nullptr);
    // Off: greyed and inert.
    EXPECT_TRUE(find<DisabledMask>(QStringLiteral("TextScaleMask"))->isMaskDisabled());
    // A click near the right end would store a scale close to the maximum if the slider reacted.
    // The 0.8 left by the last case must still be there.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 2, slider->height() / 2));
    drawFrames(5);
    EXPECT_DOUBLE_EQ(theme().textScale.scale, 0.8);

    tapRow(QStringLiteral("TextScaleItem"));
    EXPECT_TRUE(theme().textScale.enable);
    EXPECT_FALSE(find<DisabledMask>(QStringLiteral("TextScaleMask"))->isMaskDisabled());
    // A drag stores every step; the ends hold.
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    // The press alone already stores a value, before any move or release. The middle of a range
    // from 0.8 to 1.4 is 1.1; the tolerance covers the pixel grid.
    EXPECT_NEAR(theme().textScale.scale, 1.1, 0.02);
    // A point 50 pixels beyond the right edge must be held at the maximum and not run past it.
    QTest::mouseMove(slider, QPoint(slider->width() + 50, y));
    drawFrames(2);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 50, y));
    EXPECT_DOUBLE_EQ(theme().textScale.scale, TextScaleSlider::kMax);
    EXPECT_EQ(find<QLabel>(QStringLiteral("TextScalePercent"))->text(), u"140%");
    QTest::keyClick(slider, Qt::Key_Left);
    // One press of the left key takes 0.03 off the scale: 1.4 becomes 1.37.
    EXPECT_NEAR(theme().textScale.scale, 1.37, 1e-9);
    // Off again keeps the scale.
    tapRow(QStringLiteral("TextScaleItem"));
    EXPECT_FALSE(theme().textScale.enable);
    EXPECT_NEAR(theme().textScale.scale, 1.37, 1e-9);
}

// The page's own texts (the mode cards, the percentage) grow with the scale like every other
// text, and the percentage keeps room for "100%" in its new size.
TEST_F(ThemeViewTest, ThePagesTextsFollowTheTextScale) {
    ASSERT_TRUE(open<ThemeView>());
    auto labelText = [&](const QString& text) -> QLabel* {
        for (QLabel* label : find<ThemeView>()->findChildren<QLabel*>()) {
            // Hidden labels with the same text are passed over, so the one measured is the one on
            // screen.
            if (label->text() == text && label->isVisible())
                return label;
        }
        return nullptr;
    };
    const QString light = AppLocalizations().light();
    // Looks both labels up again on each call, since a change of scale may rebuild the page and
    // leave older pointers invalid. A missing label records a failure and yields zeros, because
    // `ASSERT` cannot be used in a lambda that returns a value.
    auto sizes = [&] {
        QLabel* mode = labelText(light);
        auto* percent = find<QLabel>(QStringLiteral("TextScalePercent"));
        EXPECT_NE(mode, nullptr);
        EXPECT_NE(percent, nullptr);
        if (!mode || !percent)
            return std::pair{0, 0};
        // `QFontInfo` gives the size really used for drawing, in pixels, also for a font that was
        // set in points.
        return std::pair{QFontInfo(mode->font()).pixelSize(),
                         QFontInfo(percent->font()).pixelSize()};
    };
    // Scaling is on in both measurements, so the scale is the one thing that differs between them.
    setTheme([](ThemeProps& p) { p.textScale = {true, 1.0}; });
    const auto [modeBefore, percentBefore] = sizes();
    setTheme([](ThemeProps& p) { p.textScale = {true, 1.4}; });
    drawFrames(10);
    const auto [modeAfter, percentAfter] = sizes();
    EXPECT_GT(modeAfter, modeBefore);
    EXPECT_GT(percentAfter, percentBefore);
    auto* percent = find<QLabel>(QStringLiteral("TextScalePercent"));
    ASSERT_NE(percent, nullptr);
    // Measured with the label's current font, that is at scale 1.4, where the same four characters
    // need more room than before.
    EXPECT_GE(percent->width(), percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
}

// ----- palette dialog -----

class PaletteDialogTest : public ThemeBackupFixture {};

TEST_F(PaletteDialogTest, ConfirmAtOnceAddsTheCurrentColourOpaque) {
    // Leaves six colours in the list while the chosen one is not among them. Confirming without
    // touching the wheel can therefore add it and bring the list back to seven.
    setTheme([](ThemeProps& p) {
        p.primaryColor = 0xFF03A9F4;
        p.primaryColors.removeAt(1);  // the current colour is no longer in the list
    });
    ASSERT_TRUE(open<ThemeView>());
    click(find<QWidget>(QStringLiteral("AddColorButton")));
    auto* palette = dialog<PaletteDialog>();
    ASSERT_NE(palette, nullptr);
    // The preview shows red, green and blue without the alpha byte; the stored value below has
    // `FF` in front.
    EXPECT_EQ(palette->preview()->text(), u"#03A9F4");
    confirm();
    ASSERT_EQ(theme().primaryColors.size(), 7);
    EXPECT_EQ(theme().primaryColors.last(), 0xFF03A9F4);
    EXPECT_EQ(theme().primaryColor, 0xFF03A9F4);
    EXPECT_EQ(colourTiles(), 7);

    // A colour moved on the wheel is stored opaque too.
    click(find<QWidget>(QStringLiteral("AddColorButton")));
    palette = dialog<PaletteDialog>();
    ASSERT_NE(palette, nullptr);
    // Sets the colour through the notifier behind the wheel instead of dragging. Storing `#123456`
    // as `0xFF123456` shows that the alpha byte is filled in on this path as well.
    palette->color()->setValue(QColor(0x12, 0x34, 0x56));
    drawFrames(3);
    EXPECT_EQ(palette->preview()->text(), u"#123456");
    confirm();
    EXPECT_EQ(theme().primaryColors.last(), 0xFF123456);
}

TEST_F(PaletteDialogTest, AnOldTransparentColourRefusesItsOpaqueTwin) {
    // Stored by an earlier version without alpha.
    setTheme([](ThemeProps& p) {
        // The two values differ in the alpha byte alone. A plain comparison would take them for
        // different colours and add a second tile of the same shade, so the check for duplicates
        // must ignore alpha.
        p.primaryColor = 0xFF665390;
        p.primaryColors = {0x00665390};
    });
    ASSERT_TRUE(open<ThemeView>());
    click(find<QWidget>(QStringLiteral("AddColorButton")));
    ASSERT_NE(dialog<PaletteDialog>(), nullptr);
    confirm();
    // The refusal is reported by a toast and not by a dialog, so the test waits for that before it
    // checks that the list is unchanged.
    settle([&] { return !toasts.isEmpty(); }, 3000);
    EXPECT_EQ(theme().primaryColors, QList<qint64>{0x00665390});
    const AppLocalizations texts;
    EXPECT_TRUE(toasts.contains(texts.existsTip(texts.colorSchemes())))
        << toasts.join('|').toStdString();
    // Cancel adds nothing and says nothing.
    toasts.clear();
    click(find<QWidget>(QStringLiteral("AddColorButton")));
    press(texts.cancel());
    EXPECT_EQ(theme().primaryColors, QList<qint64>{0x00665390});
    EXPECT_TRUE(toasts.isEmpty());
}

// ----- backup and restore page -----

class DavFixture : public ThemeBackupFixture {
public:
    ApacheDavServer server;
    void SetUp() override {
        ThemeBackupFixture::SetUp();
        // A skip here keeps the test body from running, yet `TearDown` is still called. `stop()`
        // therefore also meets a server that was never started.
        if (ApacheDavServer::program().isEmpty())
            GTEST_SKIP() << "apache2 is not installed";
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }
    void TearDown() override {
        // The application goes first, so that no page is left talking to a server that has
        // stopped.
        ThemeBackupFixture::TearDown();
        server.stop();
    }

    // Empty while no account is bound.
    std::optional<DAVProps> dav() const { return rootContainer().read(davSettingProvider); }
    BackupAndRestore* page() const { return find<BackupAndRestore>(); }

    // Fills the form on top as a person would and presses Save.
    void fillForm(const QString& uri, const QString& user, const QString& password) {
        auto* form = dialog<WebDAVFormDialog>();
        ASSERT_NE(form, nullptr) << "no form";
        // `retype` clears each field first, so this also works on a form that opens filled in with
        // an existing account.
        retype(form->addressField(), uri);
        retype(form->accountField(), user);
        retype(form->passwordField(), password);
        click(form->saveButton());
    }
    // Returns once the account is stored and the form has closed, or after ten seconds without
    // saying so; callers check `dav()` themselves. The server's status may still be pending then,
    // and `waitForStatus` covers that.
    void bind(const QString& password = QString::fromLatin1(ApacheDavServer::password)) {
        click(find<QWidget>(QStringLiteral("DavBindButton")));
        fillForm(server.url(QStringLiteral("basic/")), QString::fromLatin1(ApacheDavServer::user),
                 password);
        settle([&] { return dav().has_value() && !dialogRoute(); }, 10000);
    }
    bool waitForStatus(BackupAndRestore::Status status) {
        // The page is looked up at every poll and may be missing for a while, which counts as not
        // yet reached.
        return settle([&] { return page() && page()->status() == status; }, 20000);
    }
    // The colour at the centre of the status mark's current child.
    QRgb markColour() {
        // Enough frames for the fade between two marks to end; earlier the pixel could be a blend
        // of both colours.
        drawFrames(30);
        FadeThroughBox* mark = page()->statusMark();
        QWidget* child = mark ? mark->currentChild() : nullptr;
        if (!child)
            return 0;
        const QImage image = child->grab().toImage();
        // The centre comes from the image's own size, which on a scaled display is larger than the
        // widget's.
        return image.pixel(image.width() / 2, image.height() / 2);
    }
    // Paths are relative to the served folder and keep the leading slash, for example
    // `/Ostrune/mine.zip`. Subfolders are walked, so a stray file anywhere below shows up too.
    QStringList served() const {
        QStringList files;
        QDirIterator it(server.servedPath(QStringLiteral("basic")), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(server.servedPath(QStringLiteral("basic")).size());
        return files;
    }
    // The files in the temporary folder of the test's home. Backups build their archive there, so
    // an empty list after an operation means that nothing was left behind.
    QStringList temporaryArchives() const {
        return QDir(home.file(QStringLiteral("tmp"))).entryList(QDir::Files);
    }
    void dismissMessage() {
        // `tapBarrier` dereferences the dialog's route, so it may run only while a dialog is open.
        if (dialogRoute())
            tapBarrier();
        drawFrames(10);
    }
};

class WebDAVFormDialogTest : public DavFixture {};

TEST_F(WebDAVFormDialogTest, BindingShowsTheServersStatus) {
    ASSERT_TRUE(open<BackupAndRestore>());
    // Without an account the page offers the no-info row, and the row for a WebDAV backup does not
    // exist at all.
    EXPECT_NE(row(QStringLiteral("DavNoInfoItem")), nullptr);
    EXPECT_EQ(row(QStringLiteral("DavBackupItem")), nullptr);

    bind();
    ASSERT_TRUE(dav());
    EXPECT_EQ(dav()->fileName, u"backup.zip");
    // The password went to the credential store and never into the settings file.
    EXPECT_EQ(credentials->entries.value(QStringLiteral("davPassword")),
              QString::fromLatin1(ApacheDavServer::password));
    EXPECT_EQ(QString::fromStdString(savedConfig().dump()).contains(QLatin1String("s3cret")),
              false);
    ASSERT_TRUE(waitForStatus(BackupAndRestore::Status::reachable));
    // The mark's green is harmonised with the theme's primary colour, so the expected value is
    // computed from the theme the page is using. The masks drop the alpha byte before comparing.
    const QRgb green = harmonize(AppColors::green, AppTheme::of(page()).colorScheme.roles.primary);
    EXPECT_EQ(markColour() & 0xFFFFFF, green & 0xFFFFFF);

    // Only the file name: no request.
    const int requests = int(server.accessLog().size());
    tapRow(QStringLiteral("DavFileItem"));
    submitInput(QStringLiteral("mine.zip"));
    EXPECT_EQ(dav()->fileName, u"mine.zip");
    drawFrames(30);
    // The condition is never true, so this simply waits the half second, long enough for a request
    // started by the rename to appear in the log.
    settle([] { return false; }, 500);
    EXPECT_EQ(server.accessLog().size(), requests);
    EXPECT_EQ(page()->status(), BackupAndRestore::Status::reachable);

    // A wrong password: the error colour; the custom file name stays.
    click(find<QWidget>(QStringLiteral("DavEditButton")));
    auto* form = dialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    // The delete button exists because an account is stored; when the form opens for a first
    // binding it is null.
    ASSERT_NE(form->deleteButton(), nullptr);
    retype(form->passwordField(), QStringLiteral("wrong"));
    click(form->saveButton());
    ASSERT_TRUE(waitForStatus(BackupAndRestore::Status::unreachable));
    // The log must have grown: the new status has to come from asking the server again and not
    // from the edit alone.
    EXPECT_GT(server.accessLog().size(), requests);
    EXPECT_EQ(dav()->fileName, u"mine.zip");
    EXPECT_EQ(markColour() & 0xFFFFFF, AppTheme::of(page()).colorScheme.roles.error & 0xFFFFFF);

    // Delete: no account, the no-info row, unreachable without a request.
    const int before = int(server.accessLog().size());
    click(find<QWidget>(QStringLiteral("DavEditButton")));
    click(dialog<WebDAVFormDialog>()->deleteButton());
    // The settings go first, the stored password right after.
    settle(
        [&] {
            // The two removals finish at different moments, so waiting for the settings alone
            // could catch the password still in the store.
            return !dav().has_value() &&
                   !credentials->entries.contains(QStringLiteral("davPassword"));
        },
        5000);
    EXPECT_FALSE(dav());
    EXPECT_NE(row(QStringLiteral("DavNoInfoItem")), nullptr);
    EXPECT_EQ(page()->status(), BackupAndRestore::Status::unreachable);
    // The count is the same as before the deletion, so the status was set without contacting the
    // server.
    EXPECT_EQ(server.accessLog().size(), before);
    EXPECT_FALSE(credentials->entries.contains(QStringLiteral("davPassword")));
}

TEST_F(WebDAVFormDialogTest, FormChecksItsFieldsAndKeepsTheAccountWhenTheStoreFails) {
    ASSERT_TRUE(open<BackupAndRestore>());
    click(find<QWidget>(QStringLiteral("DavBindButton")));
    auto* form = dialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->deleteButton(), nullptr);
    // Hidden password; the eye shows it and hides it again.
    retype(form->passwordField(), QStringLiteral("pa ss"));
    EXPECT_EQ(form->passwordField()->text(), u"pa ss");
    // `text()` returns what was typed, while the editor shows one bullet for each character, five
    // here with the space included.
    EXPECT_EQ(form->passwordField()->editor()->toPlainText(), QString(5, QChar(0x2022)));
    click(form->eyeButton());
    EXPECT_EQ(form->passwordField()->editor()->toPlainText(), u"pa ss");
    click(form->eyeButton());
    EXPECT_FALSE(form->passwordField()->editor()->toPlainText().contains(QLatin1Char('p')));

    const AppLocalizations texts;
    // An address without a scheme and an empty account are both reported in the same press of
    // Save; the password field, which is filled, gets no error.
    retype(form->addressField(), QStringLiteral("dav.example.com"));
    retype(form->accountField(), QString());
    click(form->saveButton());
    EXPECT_EQ(form->addressField()->errorText(), texts.addressTip());
    EXPECT_EQ(form->accountField()->errorText(), u"Account cannot be empty");
    EXPECT_FALSE(form->passwordField()->hasError());
    EXPECT_FALSE(dav());
    // The same form object is still on top, so it was neither closed nor opened anew and the typed
    // values are kept.
    ASSERT_EQ(dialog<WebDAVFormDialog>(), form);

    // The credential store refuses: the text in a tip, the form open with what was typed, no
    // account stored.
    credentials->failing = true;
    retype(form->addressField(), server.url(QStringLiteral("basic/")));
    retype(form->accountField(), QStringLiteral("alice"));
    click(form->saveButton());
    ASSERT_TRUE(waitForDialogText(QStringLiteral("password was not saved"), 5000));
    // The error text must not repeat the password that could not be stored.
    EXPECT_FALSE(dialogShows(QStringLiteral("pa ss")));
    EXPECT_FALSE(dav());
    // Closes the message, which lies above the form; the form itself has to be the top dialog
    // again.
    tapBarrier();
    ASSERT_EQ(dialog<WebDAVFormDialog>(), form);
    EXPECT_EQ(form->accountField()->text(), u"alice");
    EXPECT_EQ(form->passwordField()->text(), u"pa ss");
}

class BackupAndRestoreTest : public DavFixture {};

TEST_F(BackupAndRestoreTest, WebDAVBackupUploadsAnArchiveWithoutThePassword) {
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfileA, QStringLiteral("a.yaml")));
    ASSERT_TRUE(open<BackupAndRestore>());
    bind();
    // The archive is renamed first, so that the path checked below proves that the custom name is
    // used for the upload.
    tapRow(QStringLiteral("DavFileItem"));
    submitInput(QStringLiteral("mine.zip"));
    tapRow(QStringLiteral("DavBackupItem"));
    ASSERT_TRUE(waitForDialogText(AppLocalizations().backupSuccess()));
    // Exactly one file may be on the server, in the application's own folder, with no partial
    // upload beside it.
    EXPECT_EQ(served(), QStringList{QStringLiteral("/Ostrune/mine.zip")});
    EXPECT_TRUE(temporaryArchives().isEmpty()) << temporaryArchives().join(' ').toStdString();

    QTemporaryDir out;
    QProcess unzip;
    // The archive is unpacked by an outside program, which shows that others can read it. `unzip`
    // must be installed; if it cannot start, `waitForFinished` returns false and the test fails
    // there.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-q"), server.servedPath(QStringLiteral("basic/Ostrune/mine.zip")),
                 QStringLiteral("-d"), out.path()});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("database.sqlite"))));
    QFile config(out.filePath(QStringLiteral("config.json")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray settings = config.readAll();
    // The account's settings must be in the archive: with them missing, the check for the password
    // would pass without showing anything.
    EXPECT_TRUE(settings.contains("davProps"));
    EXPECT_FALSE(settings.contains(ApacheDavServer::password));
    // Inside the archive a profile is named by its id and not by the file name it was imported
    // from.
    const qint64 id = *rootContainer().read(currentProfileIdProvider);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("profiles/%1.yaml").arg(id))));
}

struct RestoreCase {
    const char* name;
    RestoreOption option;
    RestoreStrategy strategy;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case makes its own backup in a fresh application before restoring, so the cases do not
// depend on each other or on their order.
class RestoreTable : public DavFixture, public ::testing::WithParamInterface<RestoreCase> {};

// An archive with profile A and a light theme; then profile B (current) and a dark theme; then
// the restore.
TEST_P(RestoreTable, RestoreBringsBackWhatItShould) {
    const RestoreCase& c = GetParam();
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfileA, QStringLiteral("a.yaml")));
    // The import makes the new profile the current one, so its id can be read here.
    const qint64 a = *rootContainer().read(currentProfileIdProvider);
    setTheme([](ThemeProps& p) { p.themeMode = ThemeMode::light; });
    ASSERT_TRUE(open<BackupAndRestore>());
    const QString archive = home.file(QStringLiteral("downloads/saved.zip"));
    // Answers the next file dialog. It must be queued before the row is tapped; with no answer
    // waiting, the dialog counts as cancelled.
    fileDialogs->answers << archive;
    tapRow(QStringLiteral("LocalBackupItem"));
    ASSERT_TRUE(waitForDialogText(AppLocalizations().backupSuccess()));
    dismissMessage();
    ASSERT_TRUE(QFile::exists(archive));

    ASSERT_TRUE(importProfile(kProfileA, QStringLiteral("b.yaml")));
    // A new profile shows first until the table places it: b is the one that is not a.
    qint64 b = a;
    for (const Profile& p : rootContainer().read(profilesProvider)) {
        if (p.id != a)
            b = p.id;
    }
    ASSERT_NE(b, a);
    // Makes b current explicitly, so that the restore has a current profile to keep or to lose.
    rootContainer().read(currentProfileIdProvider.notifier())->set(b);
    setTheme([](ThemeProps& p) { p.themeMode = ThemeMode::dark; });
    updateSetting(appSettingProvider, [&](AppSettingProps& p) { p.restoreStrategy = c.strategy; });
    // The import went to the profiles page.
    ASSERT_TRUE(open<BackupAndRestore>());

    fileDialogs->answers << archive;
    tapRow(QStringLiteral("LocalRestoreItem"));
    auto* options = dialog<RestoreOptionsDialog>();
    ASSERT_NE(options, nullptr);
    // The dialog lists the profiles-only choice first and the choice for all data second.
    click(options->rows().at(c.option == RestoreOption::onlyProfiles ? 0 : 1)->tile());
    ASSERT_TRUE(waitForDialogText(AppLocalizations().restoreSuccess()));
    // The flag stays at least a second.
    EXPECT_TRUE(settle([&] { return !busy(); }));
    // With `override` the archive's profiles replace the present ones and b disappears; with
    // `compatible` they are merged and both remain.
    const bool overriding = c.strategy == RestoreStrategy::override;
    auto shown = [&] {
        QList<qint64> ids;
        for (const Profile& p : rootContainer().read(profilesProvider))
            ids << p.id;
        return ids;
    };
    // The list follows the table once it delivers.
    settle([&] { return shown().contains(a) && shown().contains(b) == !overriding; });
    const QList<qint64> ids = shown();
    EXPECT_TRUE(ids.contains(a));
    EXPECT_EQ(ids.contains(b), !overriding);
    // The archive holds the light theme and the application is dark by now. A restore of profiles
    // alone must leave it dark.
    EXPECT_EQ(theme().themeMode,
              c.option == RestoreOption::all ? ThemeMode::light : ThemeMode::dark);
    // A current id that names no profile falls back to the first one.
    const std::optional<qint64> current = rootContainer().read(currentProfileIdProvider);
    // Restoring everything also brings back the archive's current id, a. With profiles alone b
    // stays current, unless overriding has removed it; then a is the only profile left to fall
    // back to.
    if (c.option == RestoreOption::all)
        EXPECT_EQ(current, a);
    else
        EXPECT_EQ(current, overriding ? std::optional<qint64>(a) : std::optional<qint64>(b));
}

// Both options combined with both strategies, since the expected list depends on the strategy, the
// theme on the option and the current profile on the two together.
INSTANTIATE_TEST_SUITE_P(
    BackupAndRestoreTest, RestoreTable,
    ::testing::Values(RestoreCase{"OnlyProfilesCompatible", RestoreOption::onlyProfiles,
                                  RestoreStrategy::compatible},
                      RestoreCase{"OnlyProfilesOverride", RestoreOption::onlyProfiles,
                                  RestoreStrategy::override},
                      RestoreCase{"AllCompatible", RestoreOption::all, RestoreStrategy::compatible},
                      RestoreCase{"AllOverride", RestoreOption::all, RestoreStrategy::override}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupAndRestoreTest, HostileArchiveIsRefusedAndNothingLeavesTheRestoreFolder) {
    ASSERT_TRUE(open<BackupAndRestore>());
    const QString hostile = home.file(QStringLiteral("downloads/hostile.zip"));
    // The first entry has an ordinary name and the second climbs two folders up, so the refusal
    // must come from the second one.
    writeFile(QStringLiteral("downloads/hostile.zip"),
              ZipBuilder().file("config.json", "{}").file("../../x", "owned").bytes());
    fileDialogs->answers << hostile;
    tapRow(QStringLiteral("LocalRestoreItem"));
    click(dialog<RestoreOptionsDialog>()->rows().at(1)->tile());
    ASSERT_TRUE(waitForDialogText(QStringLiteral("Unsafe backup entry")));
    EXPECT_FALSE(dialogShows(AppLocalizations().restoreSuccess()));
    // The home's parent is shared with other programs: look for what the entry would have
    // written, not for any file of that name.
    const auto written = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "owned";
    };
    // Covers the path as seen from the restore folder, then the home's parent and the home itself.
    EXPECT_FALSE(
        written(QDir(appPath().restoreDirPath()).absoluteFilePath(QStringLiteral("../../x"))));
    EXPECT_FALSE(written(QDir(home.path()).absoluteFilePath(QStringLiteral("../x"))));
    EXPECT_FALSE(written(QDir(home.path()).absoluteFilePath(QStringLiteral("x"))));
    // The flag must drop after a failure as well, or the rows would stay disabled and no further
    // operation could start.
    settle([&] { return !busy(); }, 5000);
    EXPECT_FALSE(busy());
}

TEST_F(BackupAndRestoreTest, OneOperationAtATimeAndCancelledDialogsSayNothing) {
    ASSERT_TRUE(open<BackupAndRestore>());
    // A cancelled save dialog: no message, no archive left.
    tapRow(QStringLiteral("LocalBackupItem"));
    // No answer was queued for the file dialog, so it reports a cancel.
    settle([&] { return !busy(); }, 10000);
    drawFrames(20);
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_TRUE(temporaryArchives().isEmpty()) << temporaryArchives().join(' ').toStdString();
    // A dismissed restore choice starts nothing.
    tapRow(QStringLiteral("LocalRestoreItem"));
    tapBarrier();
    EXPECT_FALSE(busy());
    EXPECT_EQ(dialogRoute(), nullptr);

    // While one runs, the rows are disabled and a click does nothing.
    rootContainer().read(loadingProvider(LoadingTag::backup_restore).notifier())->start();
    drawFrames(10);
    for (ListItem* item : page()->operationRows())
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    // A click that got through would add a call to the file dialogs even if no dialog of the
    // application appeared, so this count is compared as well.
    const qsizetype calls = fileDialogs->calls.size();
    tapRow(QStringLiteral("LocalRestoreItem"));
    tapRow(QStringLiteral("LocalBackupItem"));
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_EQ(fileDialogs->calls.size(), calls);
    rootContainer().read(loadingProvider(LoadingTag::backup_restore).notifier())->stop();
    // The flag can outlast `stop()` for a moment; the rows are checked once it is down and the
    // page has been redrawn.
    settle([&] { return !busy(); }, 5000);
    drawFrames(10);
    EXPECT_TRUE(row(QStringLiteral("LocalRestoreItem"))->isEnabled());
}

// ----- the walk in the real window -----

class ThemeBackupAcceptanceTest : public DavFixture {
public:
    // Back to the tools page, until its row shows.
    void leavePage(const QString& row) {
        // Goes back at most five times and stops as soon as the row is found. If it never appears
        // nothing is reported here; the `tapRow` that follows in the test fails on the missing
        // row.
        for (int i = 0; i < 5 && !find<ListItem>(row); ++i) {
            Navigator::back(window);
            settle([&] { return find<ListItem>(row) != nullptr; }, 3000);
        }
        drawFrames(20);
    }
};

TEST_F(ThemeBackupAcceptanceTest, BindBackUpRestoreAndTheThemePage) {
    // Unlike the other tests, this one reaches its pages by tapping rows on the tools page instead
    // of pushing them with `open()`.
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(goTo(PageLabel::tools));
    tapRow(QStringLiteral("BackupItem"));
    ASSERT_NE(page(), nullptr);
    shot(QStringLiteral("backup_unbound_dark"));

    click(find<QWidget>(QStringLiteral("DavBindButton")));
    auto* form = dialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    // Filled in by hand instead of through `bind()`, so that pictures can be taken with the
    // password hidden and shown.
    retype(form->addressField(), server.url(QStringLiteral("basic/")));
    retype(form->accountField(), QString::fromLatin1(ApacheDavServer::user));
    retype(form->passwordField(), QString::fromLatin1(ApacheDavServer::password));
    shot(QStringLiteral("webdav_form_hidden_dark"));
    click(form->eyeButton());
    shot(QStringLiteral("webdav_form_shown_dark"));
    click(form->saveButton());
    ASSERT_TRUE(settle([&] { return !dialogRoute(); }, 10000));
    // Taken as soon as the form has closed, before waiting for the server's status.
    shot(QStringLiteral("backup_pending_dark"));
    ASSERT_TRUE(waitForStatus(BackupAndRestore::Status::reachable));
    shot(QStringLiteral("backup_bound_dark"));

    tapRow(QStringLiteral("DavBackupItem"));
    ASSERT_TRUE(waitForDialogText(AppLocalizations().backupSuccess()));
    shot(QStringLiteral("backup_success_dark"));
    dismissMessage();
    // The rows stay disabled while the flag is up, so a restore tapped too early would do nothing.
    settle([&] { return !busy(); }, 5000);

    // Restoring all data brings the archive's theme and account back.
    setTheme([](ThemeProps& p) { p.themeMode = ThemeMode::light; });
    tapRow(QStringLiteral("DavRestoreItem"));
    // The backup was made with the dark theme. The switch to light before this restore gives it
    // something to bring back, and dark is checked afterwards.
    auto* options = dialog<RestoreOptionsDialog>();
    ASSERT_NE(options, nullptr);
    shot(QStringLiteral("restore_options_dark"));
    click(options->rows().at(1)->tile());
    ASSERT_TRUE(waitForDialogText(AppLocalizations().restoreSuccess()));
    dismissMessage();
    settle([&] { return !busy(); }, 5000);
    EXPECT_EQ(dav()->user, QString::fromLatin1(ApacheDavServer::user));
    EXPECT_EQ(theme().themeMode, ThemeMode::dark);
    drawFrames(30);
    auto* name = find<TooltipText>(QStringLiteral("DavAccountName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->element().data, QString::fromLatin1(ApacheDavServer::user));
    shot(QStringLiteral("backup_restored_dark"));

    leavePage(QStringLiteral("ThemeItem"));
    tapRow(QStringLiteral("ThemeItem"));
    ASSERT_NE(find<ThemeView>(), nullptr);
    shot(QStringLiteral("theme_dark"));
    longPress(tile(QStringLiteral("ColorTile_2")));
    shot(QStringLiteral("theme_delete_mode_dark"));
    click(find<QWidget>(QStringLiteral("DeleteColorButton")));
    confirm();
    EXPECT_EQ(theme().primaryColors.size(), 6);
    click(find<QWidget>(QStringLiteral("AddColorButton")));
    auto* palette = dialog<PaletteDialog>();
    ASSERT_NE(palette, nullptr);
    // Eight pixels in from the right edge at half height, a point on the outer ring of the
    // palette.
    const QPoint ring(palette->palette()->width() - 8, palette->palette()->height() / 2);
    QTest::mousePress(palette->palette(), Qt::LeftButton, {}, ring);
    QTest::mouseRelease(palette->palette(), Qt::LeftButton, {}, ring);
    drawFrames(10);
    shot(QStringLiteral("palette_dialog_dark"));
    confirm();
    EXPECT_EQ(theme().primaryColors.size(), 7);
    // The top byte of the 32-bit value is the alpha, so the colour picked on the ring was stored
    // opaque.
    EXPECT_EQ(quint32(theme().primaryColors.last()) >> 24, 0xFFu);

    tapRow(QStringLiteral("TextScaleItem"));
    auto* slider = find<TextScaleSlider>();
    ASSERT_NE(slider, nullptr);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    // One frame is drawn per step of 20 pixels. The loop can end short of the edge: at a width of
    // 300 it goes from 150 to 290. The move after it goes past the edge and reaches the maximum.
    for (int x = slider->width() / 2; x <= slider->width(); x += 20) {
        QTest::mouseMove(slider, QPoint(x, y));
        drawFrames(1);
    }
    QTest::mouseMove(slider, QPoint(slider->width() + 20, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, y));
    drawFrames(30);
    EXPECT_DOUBLE_EQ(theme().textScale.scale, TextScaleSlider::kMax);
    shot(QStringLiteral("theme_text_scale_1_4_dark"));

    // Puts the text scale back to its default along with the light mode, so that the remaining
    // pictures differ from the dark ones in the theme and not in text size.
    setTheme([](ThemeProps& p) {
        p.themeMode = ThemeMode::light;
        p.textScale = {};
    });
    drawFrames(30);
    shot(QStringLiteral("theme_light"));
    leavePage(QStringLiteral("BackupItem"));
    tapRow(QStringLiteral("BackupItem"));
    drawFrames(30);
    shot(QStringLiteral("backup_bound_light"));
}

TEST(PlainFileNameTest, OnlyPlainNamesPass) {
    // Spaces, several single dots and characters outside ASCII are allowed. The names are UTF-8
    // literals, hence `fromUtf8`.
    for (const char* good : {"backup.zip", "my backup.zip", "a.b.c", "备份.zip"})
        EXPECT_TRUE(isPlainFileName(QString::fromUtf8(good))) << good;
    // Refused are the empty name, both kinds of slash, control characters such as a tab, and two
    // dots in a row anywhere, so `x..zip` fails although it names no parent folder.
    for (const char* bad : {"", "a/b.zip", "..", "../x.zip", "a\\b", "x..zip", "tab\there"})
        EXPECT_FALSE(isPlainFileName(QString::fromUtf8(bad))) << bad;
}

}  // namespace
}  // namespace ostrune::test

// Pictures of the theme for people to look at: the scheme of every default colour and variant,
// the type scale at three text scales, and emoji in text. A few pixels are checked against
// colours computed here.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdlib>

#include "models/theme_props.h"
#include "screenshots.h"
#include "test_paths.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/emoji_text.h"
#include "theme/font_registry.h"
#include "theme/measure.h"
#include "theme/rounded_superellipse.h"

using namespace ostrune;

namespace {

// Before the application reads its fonts.
const bool kFontsPinned = [] {
    // Runs during static initialisation, before main, and replaces a value already in the
    // environment. setenv copies the string, so the temporary byte array may end with the
    // expression. It returns 0 on success, which the swatch test asserts first.
    return setenv("FONTCONFIG_FILE",
                  ostrune::test::sourcePath(QStringLiteral("tests/theme/fonts.conf"))
                      .toLocal8Bit()
                      .constData(),
                  1) == 0;
}();

// One row of the sheet per seed. SchemeSheet sizes itself for exactly seven, so a change in this
// list needs the 7 there changed too.
const QList<QRgb> kSeeds = {0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC,
                            0xFFABD397, 0xFFD8C0C3, 0xFF665390};

// The member pointer lets the painting code and the pixel check read the same role from whichever
// scheme they hold.
struct Role {
    const char* name;
    QRgb ColorRoles::*member;
};
// The order here is the order of the stripes from top to bottom, and the pixel check picks entries
// by index: 0 is primary and 4 is tertiary.
const Role kRoles[] = {
    {"primary", &ColorRoles::primary},     {"primaryContainer", &ColorRoles::primaryContainer},
    {"secondary", &ColorRoles::secondary}, {"secondaryContainer", &ColorRoles::secondaryContainer},
    {"tertiary", &ColorRoles::tertiary},   {"surfaceContainer", &ColorRoles::surfaceContainer},
};

constexpr int kCellW = 120;
// Holds 24 pixels for the caption and six stripes of 12: 24 + 72 = 96. Another role in kRoles
// would run into the cell below unless this grows with it.
constexpr int kCellH = 96;
constexpr int kHeaderH = 24;
constexpr int kStripeH = 12;

// Seven seeds down, nine variants across; each cell a tile in the scheme's surface with a
// stripe per role.
class SchemeSheet final : public QWidget {
public:
    explicit SchemeSheet(Brightness brightness) : _brightness(brightness) {
        // The column of seed names on the left is four header heights wide, so the sheet measures
        // 96 + 9 * 120 = 1176 by 24 + 7 * 96 = 696.
        setFixedSize(kHeaderH * 4 + kCellW * 9, kHeaderH + kCellH * 7);
    }
    ColorScheme scheme(int row, int column) const {
        return ColorScheme::fromSeed(kSeeds[row], _brightness,
                                     enumValues<DynamicSchemeVariant>()[column]);
    }
    // Repeats the geometry of paintCell and has to change with it. For row 0, column 0, role 4 it
    // gives x = 96 + 60 = 156 and y = 24 + 24 + 48 + 6 = 102, the middle of a stripe that starts
    // at y = 96.
    QPoint stripeCentre(int row, int column, int role) const {
        return {kHeaderH * 4 + column * kCellW + kCellW / 2,
                kHeaderH + row * kCellH + 24 + role * kStripeH + kStripeH / 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool dark = _brightness == Brightness::dark;
        p.fillRect(rect(), dark ? QColor(0x10, 0x10, 0x10) : QColor(0xFA, 0xFA, 0xFA));
        QFont font;
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(dark ? Qt::white : Qt::black);
        for (int column = 0; column < 9; ++column) {
            p.drawText(QRect(kHeaderH * 4 + column * kCellW, 0, kCellW, kHeaderH), Qt::AlignCenter,
                       enumName(enumValues<DynamicSchemeVariant>()[column]));
        }
        for (int row = 0; row < kSeeds.size(); ++row) {
            // paintCell leaves the pen in the last scheme's onSurface colour, so it is set again
            // before the next row's name.
            p.setPen(dark ? Qt::white : Qt::black);
            p.drawText(QRect(4, kHeaderH + row * kCellH, kHeaderH * 4, kCellH), Qt::AlignVCenter,
                       ColorExtension::hex(QColor::fromRgba(kSeeds[row])));
            for (int column = 0; column < 9; ++column)
                paintCell(p, row, column);
        }
    }

private:
    void paintCell(QPainter& p, int row, int column) {
        const ColorScheme s = scheme(row, column);
        const QRect cell(kHeaderH * 4 + column * kCellW, kHeaderH + row * kCellH, kCellW, kCellH);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the tile would get an outline in the pen left over from the text.
        p.setPen(Qt::NoPen);
        p.setBrush(s.color(&ColorRoles::surface));
        p.drawPath(roundedSuperellipse(QRectF(cell).adjusted(3, 3, -3, -3), 14));
        // Smoothing is wanted for the curved tile only; the stripes are filled with hard edges and
        // plain colours.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(s.color(&ColorRoles::onSurface));
        p.drawText(cell.adjusted(10, 6, -6, 0), Qt::AlignTop | Qt::AlignLeft,
                   ColorExtension::hex(s.color(&ColorRoles::primary)));
        for (int i = 0; i < static_cast<int>(std::size(kRoles)); ++i) {
            p.fillRect(
                QRect(cell.left() + 10, cell.top() + 24 + i * kStripeH, kCellW - 20, kStripeH),
                s.color(kRoles[i].member));
        }
    }
    Brightness _brightness;
};

TEST(ThemeScreenshots, SchemeSwatchSheets) {
    ASSERT_TRUE(kFontsPinned);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        SchemeSheet sheet(brightness);
        // The picture is taken from the screen, so the sheet has to be exposed before the grab.
        ASSERT_TRUE(test::showAndWaitExposed(&sheet));
        const QImage shot = test::grabFromScreen(&sheet);
        EXPECT_FALSE(test::saveScreenshot(
                         "theme", QStringLiteral("schemes_%1").arg(enumName(brightness)), shot)
                         .isEmpty());
        for (int row = 0; row < kSeeds.size(); ++row) {
            for (int column = 0; column < 9; ++column) {
                const ColorScheme s = sheet.scheme(row, column);
                for (int role : {0, 4}) {
                    // Widget coordinates are used directly as image pixels, which needs one image
                    // pixel per widget unit. The match is exact, so a colour changed on its way to
                    // the screen fails here.
                    EXPECT_EQ(shot.pixel(sheet.stripeCentre(row, column, role)),
                              s.roles.*kRoles[role].member)
                        << row << "," << column << " " << kRoles[role].name;
                }
            }
        }
    }
}

// The fifteen styles at one factor, named in their own style.
class TypeScaleColumn final : public QWidget {
public:
    explicit TypeScaleColumn(double factor) : _factor(factor) {
        // Asks for a measure of its own factor instead of the shared current one, so columns at
        // different factors can stand in the same window.
        const Measure measure = Measure::of(factor);
        const TextTheme t = measure.textTheme();
        _styles = {{"Display L", t.displayLarge},    {"Display M", t.displayMedium},
                   {"Display S", t.displaySmall},    {"Headline L", t.headlineLarge},
                   {"Headline M", t.headlineMedium}, {"Headline S", t.headlineSmall},
                   {"Title L", t.titleLarge},        {"Title M", t.titleMedium},
                   {"Title S", t.titleSmall},        {"Body L 中文", t.bodyLarge},
                   {"Body M 中文", t.bodyMedium},    {"Body S 中文", t.bodySmall},
                   {"Label L", t.labelLarge},        {"Label M", t.labelMedium},
                   {"Label S", t.labelSmall}};
        // Leaves 30 pixels for the caption; paintEvent starts its first style at the same y. The
        // sum of line heights then matches the steps made there, with 8 pixels spare at the
        // bottom.
        double height = 30;
        for (const auto& [name, style] : _styles)
            height += style.lineHeight();
        setFixedSize(static_cast<int>(380 * factor), static_cast<int>(height) + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Looked up while painting, by which time the column sits in a window that has a theme
        // scope; the constructor runs before it has a parent.
        const AppTheme& theme = AppTheme::of(this);
        p.fillRect(rect(), theme.colorScheme.color(&ColorRoles::surface));
        const Measure measure = Measure::of(_factor);
        const QColor ink = theme.colorScheme.color(&ColorRoles::onSurface);
        TextElement caption{QStringLiteral("× %1").arg(_factor),
                            measure.textTheme().labelLarge,
                            1,
                            Qt::LeftToRight,
                            {}};
        // Changes only this caption's copy of the style, so the sample lines below keep the ink
        // colour passed to paint.
        caption.style.color = theme.colorScheme.color(&ColorRoles::primary);
        measure.computeText(caption).paint(p, {8, 4}, ink);
        double y = 30;
        for (const auto& [name, style] : _styles) {
            measure.computeText({QString::fromUtf8(name), style, 1, Qt::LeftToRight, {}}, width())
                .paint(p, {8, y}, ink);
            // Moves on by the style's line height, not by the height of the text just drawn, to
            // stay in step with the height computed in the constructor.
            y += style.lineHeight();
        }
    }

private:
    double _factor;
    QList<std::pair<const char*, TextStyle>> _styles;
};

TEST(ThemeScreenshots, TypeScaleAtThreeFactors) {
    QWidget window;
    AppTheme::provideScope(
        &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                            DynamicSchemeVariant::content)));
    auto* row = new QHBoxLayout(&window);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    QList<TypeScaleColumn*> columns;
    for (double factor : {0.8, 1.0, 1.4}) {
        columns.append(new TypeScaleColumn(factor));
        // The columns are made without a parent; adding them to the layout hands them to window,
        // which then owns them.
        row->addWidget(columns.last(), 0, Qt::AlignTop);
    }
    ASSERT_TRUE(test::showAndWaitExposed(&window));
    const QImage shot = test::grabFromScreen(&window);
    EXPECT_FALSE(test::saveScreenshot("theme", "type_scale", shot).isEmpty());
    EXPECT_LT(columns[0]->height(), columns[1]->height());
    EXPECT_LT(columns[1]->height(), columns[2]->height());
    const QRgb surface = AppTheme::of(&window).colorScheme.roles.surface;
    // Two pixels in from the corner lies within the 8 spare pixels under the last style, so no
    // glyph is expected there and the bare surface must show.
    EXPECT_EQ(shot.pixel(columns[2]->geometry().bottomRight() - QPoint(2, 2)), surface);
}

bool hasColourfulPixel(const QImage& image, const QRect& area) {
    // QRect's bottom and right are the last pixels inside the area, hence <= in both loops. The
    // area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Both run from 0 to 255. Saturation alone would let near-black pixels through: (4, 0,
            // 0) has saturation 255 but value 4.
            if (c.hsvSaturation() > 120 && c.value() > 80)
                return true;
        }
    }
    return false;
}

TEST(ThemeScreenshots, EmojiTextWithFlagsAndJoinedSequences) {
    QWidget window;
    const ColorScheme scheme =
        ColorScheme::fromSeed(0xFFBBC9CC, Brightness::light, DynamicSchemeVariant::tonalSpot);
    AppTheme::provideScope(&window, AppTheme::fromScheme(scheme));
    // A plain QWidget does not paint the theme's surface by itself, so the palette is given that
    // colour and the background is filled from it.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    const QStringList lines = {
        QString::fromUtf8("plain text: Hong Kong 01 | 香港节点"),
        QString::fromUtf8("🇯🇵 Tokyo 01 · 🇺🇸 Los Angeles · 🇬🇧 London"),
        QString::fromUtf8(
            "family 👨‍👩‍👧‍👦, coder 👩‍💻, wave 👋🏽, keycap 1️⃣ "
            "2️⃣"),
        QString::fromUtf8("🚀🔥 adjacent and trailing ✅"),
        QString::fromUtf8("cut with an ellipsis: 🇩🇪 Frankfurt relay 🇳🇱 Amsterdam relay 🇸🇬 "
                          "Singapore relay 🇰🇷 Seoul relay"),
    };
    QList<EmojiText*> texts;
    for (int i = 0; i < lines.size(); ++i) {
        // The last line is the one meant to be cut, so it alone gets an ellipsis; the others clip.
        const bool cut = i == lines.size() - 1;
        texts.append(new EmojiText(lines[i], AppTheme::of(&window).textTheme.bodyLarge, 1,
                                   cut ? TextOverflow::ellipsis : TextOverflow::clip));
        column->addWidget(texts.last());
    }
    window.setFixedWidth(560);
    ASSERT_TRUE(test::showAndWaitExposed(&window));
    const QImage shot = test::grabFromScreen(&window);
    EXPECT_FALSE(test::saveScreenshot("theme", "emoji_text", shot).isEmpty());
    // The flag at the start of the second line is drawn in colour by the emoji font; the plain
    // first line has no colour at all.
    const QRect flag = texts[1]->geometry().adjusted(0, 0, -(texts[1]->width() - 28), 0);
    // Only the leftmost 28 pixels of the label are searched, because the right edge was moved in
    // by width - 28.
    EXPECT_TRUE(hasColourfulPixel(shot, flag));
    // The whole plain label is searched, which also shows that dark text smoothed against this
    // surface stays under the thresholds.
    EXPECT_FALSE(hasColourfulPixel(shot, texts[0]->geometry()));
}

}  // namespace

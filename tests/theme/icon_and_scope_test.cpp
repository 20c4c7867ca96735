/*
 * Tests the parts of the theme that lean on the system or on the widget tree: icon code points and
 * font lookup, theme scopes, and the rounded superellipse path. The font tests run against fonts
 * installed on the machine and ask Qt or fontconfig what is really drawn, so a missing font fails
 * them. Fontconfig's state is shared by the whole process, and preferPlainFace changes it, which
 * makes the order of reads matter there. The scope tests build small widget trees, provide values
 * at some widgets and look them up from others, also after moves and during destruction.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "temp_home.h"
#include "theme/app_theme.h"
#include "theme/font_registry.h"
#include "theme/inherited_scope.h"
#include "theme/material_icon.h"
#include "theme/rounded_superellipse.h"

using namespace ostrune;

namespace {

TEST(MaterialIcon, EveryNameOfTheTableHasAGlyphInTheInstalledFont) {
    QFont font(FontRegistry::iconFamily());
    font.setPixelSize(24);
    // Without merging the icon font stands alone, so no fallback font can supply a glyph it lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // Qt quietly substitutes another family for a missing one, so a valid raw font does not yet
    // prove that it is the icon font.
    ASSERT_EQ(raw.familyName(), FontRegistry::iconFamily()) << "the icon font is not installed";
    const QList<QString> names = MaterialIcon::names();
    EXPECT_GT(names.size(), 50);
    for (const QString& name : names) {
        const auto code = MaterialIcon::codePoint(name);
        ASSERT_TRUE(code) << name.toStdString();
        // The table and the font are separate sources: a code point missing from the installed
        // font would draw no icon.
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(*code))) << name.toStdString();
    }
}

TEST(MaterialIcon, StyledNamesDrawTheFilledGlyph) {
    EXPECT_EQ(MaterialIcon::codePoint("save_as_outlined"), MaterialIcon::codePoint("save_as"));
    EXPECT_EQ(MaterialIcon::codePoint("arrow_back_ios_new_rounded"),
              MaterialIcon::codePoint("arrow_back_ios_new"));
    EXPECT_FALSE(MaterialIcon::codePoint("no_such_icon"));
    // A bare suffix has no icon name in front of it and must give no code point.
    EXPECT_FALSE(MaterialIcon::codePoint("_outlined"));
}

TEST(FontRegistry, RegistersTheFontsOfAFolderAndSkipsDamagedFiles) {
    test::TempHome home;
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
                            home.file("mono.ttf")));
    QFile junk(home.file("broken.ttf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font at all");
    // Closing writes the buffered bytes out, so that registerFonts meets the junk and not an empty
    // file.
    junk.close();
    QFile other(home.file("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));

    // Three files lie in the folder, but only the real font adds a family; the damaged one and the
    // text file are passed over without spoiling the result.
    EXPECT_EQ(FontRegistry::registerFonts(home.path()), QStringList{"JetBrains Mono"});
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(FontRegistry::registerFonts(home.file("missing")).isEmpty());
    EXPECT_EQ(FontRegistry::emojiFamily(), "Noto Color Emoji") << "no bundled emoji font";
}

namespace {

// The files fontconfig lists for family in this process, sorted.
QStringList fontFilesOf(const char* family) {
    // The first null asks for a new pattern, the last one ends the argument list.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // A null configuration means the current one of this process, so the list shows what
    // preferPlainFace has changed.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    QStringList files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        // The string belongs to the pattern, so it is copied into a QString before the set is
        // destroyed.
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.append(QString::fromUtf8(reinterpret_cast<const char*>(file)));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Sorted because the lists taken before and after a change are compared as a whole, and
    // fontconfig promises no order.
    files.sort();
    return files;
}

}  // namespace

// The icon family is installed here as woff, woff2 and TrueType: only the TrueType file stays
// visible; families in one form only are left as they are.
TEST(FontRegistry, HidesTheCompressedFilesOfAFamilyThatAlsoHasAPlainOne) {
    const QString plain = QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    // Read before preferPlainFace runs, as that call changes what fontconfig lists. Were the
    // compressed files hidden already, only one file would be left and the size check below would
    // stop the test.
    const QStringList before = fontFilesOf("Material Icons");
    ASSERT_TRUE(before.contains(plain)) << before.join(' ').toStdString();
    ASSERT_GT(before.size(), 1) << "the compressed forms are installed too";
    const QStringList mono = fontFilesOf("JetBrains Mono");
    ASSERT_FALSE(mono.isEmpty());

    // The result is the path of the file that stays visible; it is empty when nothing had to be
    // hidden, as for a family in one form or an unknown name below.
    EXPECT_EQ(FontRegistry::preferPlainFace(QStringLiteral("Material Icons")), plain);
    EXPECT_EQ(fontFilesOf("Material Icons"), QStringList{plain});

    EXPECT_EQ(FontRegistry::preferPlainFace(QStringLiteral("JetBrains Mono")), QString());
    EXPECT_EQ(FontRegistry::preferPlainFace(QStringLiteral("No Such Family 7f3a")), QString());
    // Hiding files of one family must not touch the listing of another.
    EXPECT_EQ(fontFilesOf("JetBrains Mono"), mono);
    // The icons still resolve to a face that has their glyphs.
    EXPECT_TRUE(
        QRawFont::fromFont(QFont(FontRegistry::iconFamily()))
            .supportsCharacter(QChar(static_cast<char16_t>(*MaterialIcon::codePoint("home")))));
}

// A weight moved to the nearest face draws that same face: the installed sans family has an
// extra-light, a book and a bold face, so the weights between them fall to one of the three.
TEST(FontRegistry, AWeightIsMovedToTheNearestFaceItDraws) {
    const QStringList sans{QStringLiteral("DejaVu Sans")};
    ASSERT_TRUE(QFontDatabase::families().contains(sans.first()))
        << "the sans font is not installed";
    // Asks Qt which face it really picks for a weight. Equal style names for the asked and the
    // moved weight show that the move does not change what is drawn.
    const auto faceAt = [](const QStringList& families, int weight) {
        QFont font;
        font.setFamilies(families);
        font.setPixelSize(14);
        font.setWeight(static_cast<QFont::Weight>(weight));
        return QFontInfo(font).styleName();
    };
    // 300 lies just between the extra-light and the book face: it stays as asked.
    const std::vector<std::pair<int, int>> cases = {{100, 200}, {200, 200}, {300, 300},
                                                    {400, 400}, {500, 400}, {600, 700},
                                                    {700, 700}, {800, 700}, {900, 700}};
    // Each pair is the asked weight and the expected one, with faces at 200, 400 and 700. 500 is
    // 100 away from 400 and 200 from 700, so it goes to 400; 600 is nearer to 700; 100 and 900 go
    // to the outermost faces.
    for (const auto& [asked, drawn] : cases) {
        EXPECT_EQ(FontRegistry::drawnWeight(sans, asked), drawn) << asked;
        EXPECT_EQ(faceAt(sans, drawn), faceAt(sans, asked)) << asked;
    }
    // The generic name the application font carries follows the family it is drawn from.
    const QStringList generic{QStringLiteral("Sans Serif")};
    // QFontInfo tells the family that the generic name resolves to on this machine, so the test
    // needs no fixed name for it.
    const QStringList drawnFamily{QFontInfo(QFont(generic.first())).family()};
    for (const int asked : {100, 500, 600, 900})
        EXPECT_EQ(FontRegistry::drawnWeight(generic, asked),
                  FontRegistry::drawnWeight(drawnFamily, asked))
            << asked;
    // One regular face: the weights below bold draw it; bold stays, as it is drawn emboldened.
    const QStringList single{QStringLiteral("WenQuanYi Micro Hei")};
    EXPECT_EQ(FontRegistry::drawnWeight(single, 500), 400);
    EXPECT_EQ(FontRegistry::drawnWeight(single, 600), 400);
    EXPECT_EQ(FontRegistry::drawnWeight(single, 700), 700);
    // 900 is kept as well and not lowered to 700.
    EXPECT_EQ(FontRegistry::drawnWeight(single, 900), 900);
}

// Chinese text laid out on this thread while another looks up the fallbacks of the same font
// still finds a face for every character.
TEST(FontRegistry, FallbacksLookedUpAsideServeTextLaidOutMeanwhile) {
    // The lookup runs on the returned thread while the layout below is made on this one.
    std::thread fallbacks = FontRegistry::prepareFallbacksAside(QStringLiteral("中文"));
    QFont font;
    font.setPixelSize(16);
    QTextLayout layout(QStringLiteral("三步开始上网"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    fallbacks.join();

    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    // The line may be split into several runs, one for each font used, so the glyphs are added up
    // over all of them.
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : runs) {
        // Index 0 is the glyph a font draws for a character it does not have.
        for (const quint32 index : run.glyphIndexes())
            EXPECT_NE(index, 0u) << "a missing-glyph box in "
                                 << run.rawFont().familyName().toStdString();
        glyphs += run.glyphIndexes().size();
    }
    // Six characters with one glyph each; fewer would mean that text was dropped.
    EXPECT_EQ(glyphs, 6);
}

TEST(InheritedScope, NearestProviderWinsAndDependantsHearOfChanges) {
    // The root lives on the stack and owns the widgets below it, so only the leaf is deleted by
    // hand.
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    // Without a provider maybeOf gives null, while of falls back to a default theme.
    EXPECT_EQ(AppTheme::maybeOf(leaf), nullptr);
    EXPECT_EQ(AppTheme::of(leaf).brightness, Brightness::light) << "the default theme";

    const AppTheme light = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFF665390, Brightness::light, DynamicSchemeVariant::content));
    const AppTheme dark = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFF665390, Brightness::dark, DynamicSchemeVariant::content));
    AppTheme::provideScope(&root, light);
    EXPECT_EQ(AppTheme::of(leaf), light);

    int heard = 0;
    ASSERT_TRUE(AppTheme::dependOn(leaf, [&] { ++heard; }));
    // Providing again at the same widget replaces its value; dependants are told only if the new
    // value differs.
    AppTheme::provideScope(&root, light);
    EXPECT_EQ(heard, 0) << "an equal value is no change";
    AppTheme::provideScope(&root, dark);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(BuildContextExtension::colorScheme(leaf), dark.colorScheme);
    EXPECT_EQ(BuildContextExtension::textTheme(leaf), dark.textTheme);

    AppTheme::provideScope(middle, light);
    EXPECT_EQ(AppTheme::of(leaf), light) << "the nearer one";
    EXPECT_EQ(AppTheme::of(&root), dark);
    delete leaf;
    AppTheme::provideScope(&root, light);  // a gone dependant is not called
    // Still 1, so neither the new scope at middle nor the last change at the root ran the
    // callback.
    EXPECT_EQ(heard, 1);
}

// Stores the theme it can look up while it is being destroyed. The optional is held by reference
// and must outlive the widget.
class ThemeSeenOnTheWayOut final : public QWidget {
public:
    ThemeSeenOnTheWayOut(QWidget* parent, std::optional<AppTheme>& seen)
        : QWidget(parent), _seen(seen) {}
    // This body runs before ~QWidget, while the parent link can still be followed.
    ~ThemeSeenOnTheWayOut() override { _seen = AppTheme::of(this); }

private:
    std::optional<AppTheme>& _seen;
};

TEST(InheritedScope, LookupsFollowTheLiveParentChain) {
    const AppTheme light = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFF665390, Brightness::light, DynamicSchemeVariant::content));
    const AppTheme dark = AppTheme::fromScheme(
        ColorScheme::fromSeed(0xFF665390, Brightness::dark, DynamicSchemeVariant::content));
    QWidget lightRoot;
    QWidget darkRoot;
    AppTheme::provideScope(&lightRoot, light);
    AppTheme::provideScope(&darkRoot, dark);
    auto* inner = new QWidget(&darkRoot);
    // Scopes are told apart by value type, so this int does not hide the theme provided further
    // up.
    InheritedScope<int>::provide(inner, 7);
    auto* leaf = new QWidget(inner);
    EXPECT_EQ(AppTheme::of(leaf), dark);
    ASSERT_NE(InheritedScope<int>::maybeOf(leaf), nullptr) << "two kinds on one chain";
    EXPECT_EQ(*InheritedScope<int>::maybeOf(leaf), 7);
    EXPECT_FALSE(InheritedScope<int>::provides(&darkRoot));

    // The same lookup now gives the other root's theme, so an answer found earlier must not be
    // kept across a move. The int scope is lost too, as inner is no longer above the leaf.
    leaf->setParent(&lightRoot);
    EXPECT_EQ(AppTheme::of(leaf), light) << "moved under another provider";
    EXPECT_EQ(InheritedScope<int>::maybeOf(leaf), nullptr);
    // Possible only after the move above: until then inner was the leaf's parent, and this would
    // close a circle. The chain is now inner, leaf, lightRoot.
    inner->setParent(leaf);
    EXPECT_EQ(*InheritedScope<int>::maybeOf(inner), 7) << "a provider keeps its own value";
    EXPECT_EQ(AppTheme::of(inner), light);

    // A provider's children go after its value: one that looks up on its way out finds the
    // provider above, not the gone value.
    auto* goneProvider = new QWidget(&lightRoot);
    AppTheme::provideScope(goneProvider, dark);
    // Starts empty, so the last comparison also fails if the destructor never ran.
    std::optional<AppTheme> seenOnTheWayOut;
    // Owned by goneProvider and deleted along with it.
    new ThemeSeenOnTheWayOut(goneProvider, seenOnTheWayOut);
    delete goneProvider;
    EXPECT_EQ(seenOnTheWayOut, light);
}

}  // namespace

namespace {

TEST(RoundedSuperellipse, CornersAreCutAndTheRadiusIsHeldToHalfTheShorterSide) {
    // The shorter side is 40, so a radius can be 20 at most.
    const QRectF rect(10, 10, 100, 40);
    const QPainterPath path = roundedSuperellipse(rect, 16);
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_FALSE(path.contains(QPointF(11, 11))) << "the corner is cut";
    EXPECT_TRUE(path.contains(QPointF(60, 11))) << "the straight top edge is kept";
    EXPECT_TRUE(path.contains(rect.center()));
    // Fuller than a circular corner of the same radius: a superellipse bulges toward the corner.
    QPainterPath circular;
    circular.addRoundedRect(rect, 16, 16);
    // The point (14, 14) lies about 16.97 from the circle's centre (26, 26), just outside the
    // radius of 16, yet the fuller superellipse must still hold it.
    const QPointF nearCorner(10 + 16 * 0.25, 10 + 16 * 0.25);
    EXPECT_FALSE(circular.contains(nearCorner));
    EXPECT_TRUE(path.contains(nearCorner));

    EXPECT_EQ(roundedSuperellipse(rect, 1000), roundedSuperellipse(rect, 20));
    // At the largest radius the middle of the left side still reaches the edge of the rectangle,
    // while points near the corner are cut.
    EXPECT_TRUE(roundedSuperellipse(rect, 1000).contains(QPointF(10.5, 30)));
    EXPECT_FALSE(roundedSuperellipse(rect, 1000).contains(QPointF(11, 12)));
    EXPECT_EQ(roundedSuperellipse(rect, 0).boundingRect(), rect);
}

}  // namespace

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <random>
#include <vector>

#include "common/worker_pool.h"
#include "enum/enum_info.h"
#include "golden.h"
#include "small_pools.h"
#include "theme/color/color_roles.h"
#include "theme/color/dynamic_color.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/hct.h"
#include "theme/color/material_dynamic_colors.h"

namespace ostrune {
namespace {

using test::argbOf;
using test::hexOf;

DynamicSchemeVariant variantNamed(const QString& name) {
    const auto variant = enumFromName<DynamicSchemeVariant>(name);
    EXPECT_TRUE(variant.has_value()) << name.toStdString();
    return variant.value_or(DynamicSchemeVariant::tonalSpot);
}

// Compares every role of each row (seed, variant, brightness, [level,] roles) with the
// oracle's; returns the number of roles that differ.
int wrongRoles(const QJsonArray& rows, bool withLevel) {
    const auto& fields = ColorRoles::fields();
    int wrong = 0;
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const QRgb seed = argbOf(row[0]);
        const QString variant = row[1].toString();
        const bool dark = row[2].toString() == QStringLiteral("dark");
        const double level = withLevel ? row[3].toDouble() : 0.0;
        const QJsonArray expected = row[withLevel ? 4 : 3].toArray();
        const ColorRoles roles = ColorRoles::fromScheme(
            DynamicScheme::create(variantNamed(variant), Hct::fromArgb(seed), dark, level));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const QRgb actual = roles.*(fields[i].member);
            if (actual == argbOf(expected[i]))
                continue;
            ++wrong;
            ADD_FAILURE() << hexOf(seed).toStdString() << ' ' << variant.toStdString() << ' '
                          << (dark ? "dark " : "light ") << level << ' ' << fields[i].name << ": "
                          << hexOf(actual).toStdString() << ", oracle "
                          << expected[i].toString().toStdString();
        }
    }
    return wrong;
}

QJsonObject schemeGolden() {
    static const QJsonObject golden = test::loadGolden(QStringLiteral("schemes.json"));
    return golden;
}

// Every role of every seed, variant and brightness of the table equals the oracle's, exactly.
TEST(SchemeTest, EveryRoleOfEverySeedVariantAndBrightnessMatchesTheOracle) {
    const QJsonObject golden = schemeGolden();
    ASSERT_EQ(golden.value(QStringLiteral("contrast")).toDouble(-1), 0.0);
    const QJsonArray roleNames = golden.value(QStringLiteral("roles")).toArray();
    const auto& fields = ColorRoles::fields();
    ASSERT_EQ(roleNames.size(), qsizetype(fields.size()));
    for (qsizetype i = 0; i < roleNames.size(); ++i)
        ASSERT_EQ(roleNames[i].toString().toStdString(), fields[i].name);

    const QJsonArray cases = golden.value(QStringLiteral("cases")).toArray();
    ASSERT_EQ(cases.size(), 16 * 9 * 2);
    EXPECT_EQ(wrongRoles(cases, false), 0);
}

// Other contrast levels bring in the rules for less contrast and for text on two backgrounds.
TEST(SchemeTest, OtherContrastLevelsMatchTheOracle) {
    const QJsonArray levels = schemeGolden().value(QStringLiteral("levels")).toArray();
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_EQ(wrongRoles(levels, true), 0);
}

ColorRoles fresh(QRgb seed, Brightness brightness, DynamicSchemeVariant variant) {
    return ColorRoles::fromScheme(
        DynamicScheme::create(variant, Hct::fromArgb(seed), brightness == Brightness::dark));
}

// The theme page stores picked colours with alpha 0; they stand for the opaque colour.
TEST(SchemeFromSeedTest, SeedAlphaIsIgnored) {
    const auto variant = DynamicSchemeVariant::content;
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorRoles opaque = fresh(0xFFD8C0C3, brightness, variant);
        EXPECT_EQ(schemeFromSeed(0x00D8C0C3, brightness, variant), opaque);
        EXPECT_EQ(schemeFromSeed(0x80D8C0C3, brightness, variant), opaque);
        EXPECT_EQ(schemeFromSeed(0xFFD8C0C3, brightness, variant), opaque);
    }
    EXPECT_EQ(schemeFromSeed(0x00D8C0C3, Brightness::light, variant).primary, 0xFF6C5A5Cu);
    EXPECT_EQ(schemeFromSeed(0x00D8C0C3, Brightness::dark, variant).primary, 0xFFF5DCDFu);
}

// Cached answers are those of the key asked for: brightness and variant are part of it, and
// entries pushed out by newer seeds are computed again.
TEST(SchemeFromSeedTest, CacheKeepsBrightnessesVariantsAndSeedsApart) {
    const QRgb seed = 0xFF03A9F4;
    const auto variant = DynamicSchemeVariant::vibrant;
    const ColorRoles light = fresh(seed, Brightness::light, variant);
    const ColorRoles dark = fresh(seed, Brightness::dark, variant);
    ASSERT_NE(light, dark);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(schemeFromSeed(seed, Brightness::light, variant), light);
        EXPECT_EQ(schemeFromSeed(seed, Brightness::dark, variant), dark);
        EXPECT_EQ(schemeFromSeed(seed, Brightness::dark, DynamicSchemeVariant::tonalSpot),
                  fresh(seed, Brightness::dark, DynamicSchemeVariant::tonalSpot));
    }

    // More seeds than the cache holds, asked twice over.
    QList<QRgb> seeds;
    for (int i = 0; i < 40; ++i)
        seeds.append(qRgb(40 + i * 5, 200 - i * 4, (i * 37) % 256));
    for (int round = 0; round < 2; ++round) {
        for (const QRgb each : seeds) {
            EXPECT_EQ(schemeFromSeed(each, Brightness::light, variant).primary,
                      fresh(each, Brightness::light, variant).primary)
                << hexOf(each).toStdString();
        }
    }
}

// Schemes made with the quick solve equal those made with the long one alone, role for role,
// for many seeds in every variant, light and dark.
TEST(SchemeTest, QuickAndLongSolvesMakeTheSameSchemes) {
    std::vector<QRgb> seeds = {0xFF6750A4, 0xFFE91E63, 0xFF009688, 0xFFD8C0C3,
                               0xFFFFFF00, 0xFF000000, 0xFFFFFFFF, 0xFF0000FF};
    std::mt19937 random(1077);
    while (seeds.size() < 40)
        seeds.push_back(0xFF000000u | (random() & 0xFFFFFFu));
    const auto rolesOf = [](QRgb seed, DynamicSchemeVariant variant) {
        DynamicScheme scheme = DynamicScheme::create(variant, Hct::fromArgb(seed), false);
        const ColorRoles light = ColorRoles::fromScheme(scheme);
        scheme.isDark = true;
        return std::pair{light, ColorRoles::fromScheme(scheme)};
    };
    for (const DynamicSchemeVariant variant : enumValues<DynamicSchemeVariant>()) {
        for (const QRgb seed : seeds) {
            const auto quick = rolesOf(seed, variant);
            const Hct::LongSolveScope longSolve;
            const auto exact = rolesOf(seed, variant);
            EXPECT_EQ(quick.first, exact.first)
                << hexOf(seed).toStdString() << " light " << enumName(variant).toStdString();
            EXPECT_EQ(quick.second, exact.second)
                << hexOf(seed).toStdString() << " dark " << enumName(variant).toStdString();
        }
    }
}

// Schemes asked for ahead on the worker pool are those computed directly: the dark one is made
// from the light one's palettes, in every variant.
TEST(SchemeFromSeedTest, PreparedSchemesMatchDirectOnesInEveryVariant) {
    const QRgb seeds[] = {0xFF6750A4, 0xFFE91E63, 0xFF009688, 0xFFD8C0C3};
    for (const DynamicSchemeVariant variant : enumValues<DynamicSchemeVariant>()) {
        clearSchemeCache();
        for (const QRgb seed : seeds)
            prepareSchemes(seed, variant);
        // Asked for at once, some are taken over or waited for; after the pool is done, the
        // rest come from what the jobs stored.
        EXPECT_EQ(schemeFromSeed(seeds[0], Brightness::dark, variant),
                  fresh(seeds[0], Brightness::dark, variant));
        workerPool().waitForDone();
        for (const QRgb seed : seeds) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                EXPECT_EQ(schemeFromSeed(seed, brightness, variant),
                          fresh(seed, brightness, variant))
                    << hexOf(seed).toStdString() << " " << enumName(variant).toStdString()
                    << (brightness == Brightness::dark ? " dark" : " light");
            }
        }
    }
}

// A scheme still queued behind busy workers is computed by the caller, not waited for.
TEST(SchemeFromSeedTest, APreparedSchemeQueuedBehindBusyWorkersIsComputedByTheCaller) {
    const test::SmallPools pools(2);
    clearSchemeCache();
    QSemaphore release;
    std::atomic<int> timedOut = 0;
    for (int i = 0; i < 2; ++i) {
        workerPool().start([&] {
            // Freed by the test; the timeout only keeps a wrong build from hanging.
            if (!release.tryAcquire(1, 20000))
                ++timedOut;
        });
    }
    const QRgb seed = 0xFF3F51B5;
    const auto variant = DynamicSchemeVariant::content;
    prepareSchemes(seed, variant);
    const ColorRoles roles = schemeFromSeed(seed, Brightness::light, variant);
    release.release(2);
    workerPool().waitForDone();
    EXPECT_EQ(timedOut.load(), 0);
    EXPECT_EQ(roles, fresh(seed, Brightness::light, variant));
}

// On a few threads, the rings of schemes asked for ahead are shared out among the workers and a
// waiting caller; every scheme equals the one computed directly.
TEST(SchemeFromSeedTest, SchemesSharedOutOnFewThreadsMatchDirectOnes) {
    const QRgb seeds[] = {0xFF6750A4, 0xFFE91E63, 0xFF009688, 0xFFD8C0C3,
                          0xFF3F51B5, 0xFFFF9800, 0xFF795548, 0xFF00BCD4};
    for (const int threads : {2, 3, 4}) {
        for (const auto variant : {DynamicSchemeVariant::content, DynamicSchemeVariant::fidelity}) {
            SCOPED_TRACE(std::to_string(threads) + " threads " + enumName(variant).toStdString());
            const test::SmallPools pools(threads);
            clearSchemeCache();
            for (const QRgb seed : seeds)
                prepareSchemes(seed, variant);
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (const QRgb seed : seeds) {
                    EXPECT_EQ(schemeFromSeed(seed, brightness, variant),
                              fresh(seed, brightness, variant))
                        << hexOf(seed).toStdString();
                }
            }
            workerPool().waitForDone();
        }
    }
}

// Remembered tones belong to the scheme they were resolved for: another scheme resolved while
// the memo lives, or the same scheme after it ends, gets its own.
TEST(ToneMemoTest, RemembersTonesOfItsOwnSchemeOnly) {
    const auto variant = DynamicSchemeVariant::content;
    const DynamicScheme light = DynamicScheme::create(variant, Hct::fromArgb(0xFF03A9F4), false);
    const DynamicScheme dark = DynamicScheme::create(variant, Hct::fromArgb(0xFFE91E63), true);
    const MaterialDynamicColors& rules = MaterialDynamicColors::instance();
    const double lightTone = rules.secondaryContainer.getTone(light);
    const double darkTone = rules.secondaryContainer.getTone(dark);
    ASSERT_NE(lightTone, darkTone);
    {
        const ToneMemo memo(light);
        EXPECT_EQ(rules.secondaryContainer.getTone(light), lightTone);
        EXPECT_EQ(rules.secondaryContainer.getTone(dark), darkTone);
        EXPECT_EQ(rules.secondaryContainer.initialTone(dark), rules.secondaryContainer.tone(dark));
        {
            const ToneMemo inner(dark);
            EXPECT_EQ(rules.secondaryContainer.getTone(dark), darkTone);
            EXPECT_EQ(rules.onSecondaryContainer.getArgb(dark),
                      fresh(0xFFE91E63, Brightness::dark, variant).onSecondaryContainer);
        }
        EXPECT_EQ(rules.secondaryContainer.getTone(light), lightTone);
    }
    EXPECT_EQ(ColorRoles::fromScheme(light), fresh(0xFF03A9F4, Brightness::light, variant));
}

// The name table covers every field of ColorRoles once.
TEST(ColorRolesTest, NameTableNamesEveryRoleOnce) {
    const auto& fields = ColorRoles::fields();
    EXPECT_EQ(fields.size() * sizeof(QRgb), sizeof(ColorRoles));
    QSet<QString> names;
    ColorRoles roles;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        names.insert(QString::fromLatin1(fields[i].name));
        roles.*(fields[i].member) = QRgb(i + 1);
    }
    EXPECT_EQ(names.size(), qsizetype(fields.size()));
    // Each member written once: every value is still the one its own entry wrote.
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(roles.*(fields[i].member), QRgb(i + 1)) << fields[i].name;
}

}  // namespace
}  // namespace ostrune

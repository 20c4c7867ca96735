#include <gtest/gtest.h>

#include <QStringList>

#include "enum/enum_info.h"
#include "golden.h"
#include "theme/color/color_roles.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/hct.h"

namespace ostrune {
namespace {

using test::argbOf;
using test::hexOf;

DynamicSchemeVariant variantNamed(const QString& name) {
    const auto variant = enumFromName<DynamicSchemeVariant>(name);
    EXPECT_TRUE(variant.has_value()) << name.toStdString();
    return variant.value_or(DynamicSchemeVariant::tonalSpot);
}

// Every role of every seed, variant and brightness of the table equals the oracle's, exactly.
TEST(SchemeTest, EveryRoleOfEverySeedVariantAndBrightnessMatchesTheOracle) {
    const QJsonObject golden = test::loadGolden(QStringLiteral("schemes.json"));
    ASSERT_EQ(golden.value(QStringLiteral("contrast")).toDouble(-1), 0.0);
    const QJsonArray roleNames = golden.value(QStringLiteral("roles")).toArray();
    const auto& fields = ColorRoles::fields();
    ASSERT_EQ(roleNames.size(), qsizetype(fields.size()));
    for (qsizetype i = 0; i < roleNames.size(); ++i)
        ASSERT_EQ(roleNames[i].toString().toStdString(), fields[i].name);

    const QJsonArray cases = golden.value(QStringLiteral("cases")).toArray();
    ASSERT_EQ(cases.size(), 16 * 9 * 2);
    int wrong = 0;
    for (const QJsonValue& value : cases) {
        const QJsonArray row = value.toArray();
        const QRgb seed = argbOf(row[0]);
        const QString variant = row[1].toString();
        const bool dark = row[2].toString() == QStringLiteral("dark");
        const QJsonArray expected = row[3].toArray();
        const ColorRoles roles = ColorRoles::fromScheme(
            DynamicScheme::create(variantNamed(variant), Hct::fromArgb(seed), dark));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const QRgb actual = roles.*(fields[i].member);
            if (actual == argbOf(expected[i]))
                continue;
            ++wrong;
            ADD_FAILURE() << hexOf(seed).toStdString() << ' ' << variant.toStdString() << ' '
                          << (dark ? "dark " : "light ") << fields[i].name << ": "
                          << hexOf(actual).toStdString() << ", oracle "
                          << expected[i].toString().toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace ostrune

/*
 * Checks the records that describe parts of the interface, whose members include callbacks.
 * Equality, hashing and text form must work although a function has no natural value to compare:
 * plain functions compare by which function they are, bound methods by object and method, and
 * lambdas by the wrapped copy. The last test covers how a popup entry derives its state from its
 * action and sub-entries.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>

#include "models/field.h"
#include "models/icon_button_data.h"
#include "models/navigation_item.h"
#include "models/popup_menu_item_data.h"
#include "print.h"

namespace ostrune {
namespace {

// Has the same body as buildProxies, so only the identity of the function can make two items
// differ.
QWidget* buildDashboard(QWidget* parent) {
    return new QWidget(parent);
}
QWidget* buildProxies(QWidget* parent) {
    return new QWidget(parent);
}

// Everything except the builder is fixed, so a difference between two results can only come from
// the callback.
NavigationItem dashboardItem(Callback<QWidget*(QWidget*)> builder) {
    return {IconData{"dashboard"},
            PageLabel::dashboard,
            std::nullopt,
            std::move(builder),
            true,
            std::nullopt,
            {NavigationItemMode::mobile, NavigationItemMode::desktop}};
}

TEST(InterfaceRecordsTest, NavigationItemsCompareBuildersAsFunctions) {
    const NavigationItem a = dashboardItem(&buildDashboard);
    const NavigationItem b = dashboardItem(&buildDashboard);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 3), qHash(b, 3));
    EXPECT_NE(a, dashboardItem(&buildProxies));

    // Two lambdas with the same body are still two functions; copies of one are the same.
    const auto lambda = [](QWidget* parent) { return buildDashboard(parent); };
    const NavigationItem c = dashboardItem(lambda);
    // Even the same lambda object wrapped a second time is unequal. Identity arises when the
    // Callback is made and is passed on by copying.
    EXPECT_NE(c, dashboardItem(lambda));
    const NavigationItem copy = c;
    EXPECT_EQ(copy, c);
    EXPECT_EQ(qHash(copy, 0), qHash(c, 0));

    auto reordered = a;
    // The modes compare as a sequence, so the same two in another order make a different item.
    reordered.modes = {NavigationItemMode::desktop, NavigationItemMode::mobile};
    EXPECT_NE(reordered, a);
    auto described = a;
    described.description = "requestsDesc";
    EXPECT_NE(described, a);

    // Four items collapse to two, since a equals b and c equals copy. This needs the hashes to
    // agree as well as the equality.
    EXPECT_EQ(QSet<NavigationItem>({a, b, c, copy}).size(), 2);

    // A QWidget needs a running QApplication. The parent owns the page and deletes it at the end
    // of the test.
    QWidget parent;
    QWidget* page = a.builder(&parent);
    EXPECT_EQ(page->parent(), &parent);
}

// A set callback is shown as Closure and an unset one as null, while an empty text shows nothing
// after its colon.
TEST(InterfaceRecordsTest, TextForms) {
    EXPECT_EQ(toString(dashboardItem(&buildDashboard)),
              "NavigationItem(icon: IconData(name: dashboard), label: PageLabel.dashboard, "
              "description: null, builder: Closure, keep: true, path: null, "
              "modes: [NavigationItemMode.mobile, NavigationItemMode.desktop])");
    EXPECT_EQ(toString(Field{"Name", "", {}}), "Field(label: Name, value: , validator: null)");
    EXPECT_EQ(toString(IconButtonData{IconData{"add"}, [] {}}),
              "IconButtonData(icon: IconData(name: add), onPressed: Closure)");
}

std::optional<QString> notEmpty(const QString& text) {
    return text.isEmpty() ? std::optional<QString>("empty") : std::nullopt;
}
std::optional<QString> anything(const QString&) {
    return std::nullopt;
}

TEST(InterfaceRecordsTest, FieldsWithDifferentValidatorsDiffer) {
    const Field a{"Name", "x", &notEmpty};
    EXPECT_EQ(a, (Field{"Name", "x", &notEmpty}));
    EXPECT_NE(a, (Field{"Name", "x", &anything}));
    EXPECT_NE(a, (Field{"Name", "x", nullptr}));
    // nullptr and an empty initialiser both mean no validator.
    EXPECT_EQ((Field{"Name", "x", nullptr}), (Field{"Name", "x", {}}));
    EXPECT_EQ(a.validator(""), "empty");
    EXPECT_EQ(a.validator("ok"), std::nullopt);
    // Calling an unset validator throws, so callers must test for one first.
    EXPECT_THROW((Field{"Name", "x", {}}).validator("x"), std::bad_function_call);
}

class Counter {
public:
    void increment() { ++count; }
    void reset() { count = 0; }
    int count = 0;
};

// Two separately bound callbacks are equal when object and method both match; changing either one,
// or the icon, breaks equality.
TEST(InterfaceRecordsTest, BoundMethodsEqualForTheSameObjectAndMethod) {
    Counter first;
    Counter second;
    const IconButtonData a{IconData{"add"}, Callback<void()>::bind(&first, &Counter::increment)};
    const IconButtonData b{IconData{"add"}, Callback<void()>::bind(&first, &Counter::increment)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 0), qHash(b, 0));
    EXPECT_NE(
        a, (IconButtonData{IconData{"add"}, Callback<void()>::bind(&second, &Counter::increment)}));
    EXPECT_NE(a,
              (IconButtonData{IconData{"add"}, Callback<void()>::bind(&first, &Counter::reset)}));
    EXPECT_NE(a, (IconButtonData{IconData{"remove"}, a.onPressed}));
    a.onPressed();
    b.onPressed();
    // Both callbacks act on the same object, not on copies of it, so the two calls add up.
    EXPECT_EQ(first.count, 2);
}

// An entry is enabled when it has an action or sub-entries; only sub-entries make it open a
// submenu.
TEST(InterfaceRecordsTest, PopupEntryWithoutActionOrSubEntriesIsDisabled) {
    int pressed = 0;
    PopupMenuItemData plain{"Delete", {}, IconData{"delete"}, true, {}};
    EXPECT_FALSE(plain.isEnabled());
    EXPECT_FALSE(plain.opensSubMenu());

    plain.onPressed = [&pressed] { ++pressed; };
    EXPECT_TRUE(plain.isEnabled());
    plain.onPressed();
    EXPECT_EQ(pressed, 1);

    // Has no action of its own and is enabled through its one sub-entry alone.
    const PopupMenuItemData parent{"More", {}, std::nullopt, false, {plain}};
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_TRUE(parent.opensSubMenu());
    EXPECT_EQ(parent.subItems.first().label, "Delete");
}

}  // namespace
}  // namespace ostrune

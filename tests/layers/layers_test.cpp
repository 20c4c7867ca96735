/*
 * Runs the layering checks on the real project and then on a small tree where each expected
 * finding is known. The two Layers tests read the project's link lists and turn each finding into
 * a test failure. The LayerCheckTest cases write a few files below a temporary root, describe
 * their libraries as link list text and compare the findings word for word. A change to the
 * wording or order of the messages therefore has to be made here as well.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layer_check.h"
#include "temp_home.h"
#include "test_files.h"
#include "test_paths.h"

using namespace ostrune;
using namespace ostrune::layers;

namespace {

// The layers of app/, bottom up. Folders of one layer may use each other as far as they link.
const std::vector<std::vector<std::string>> kLayerOrder = {
    {"enum"},
    {"common", "l10n", "rx"},
    {"models"},
    {"storage", "net", "backup", "platform"},
    {"database"},
    {"core", "builder"},
    {"providers", "actions"},
    // The beginner mode's and smart proxy's logic; their widgets are custom/ui.
    {"custom"},
    {"manager", "platform/ui"},
    {"theme", "widgets"},
    {"pages", "views", "custom/ui"},
};

// A file that cannot be opened gives empty text and so empty lists. The tests check for known
// contents first, since empty lists would produce no findings and look like success.
LinkLists projectLinkLists() {
    std::ifstream in(ostrune::test::linkLists().toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return parseLinkLists(text.str(), ostrune::test::sourceRoot().toStdString());
}

TEST(Layers, EveryIncludeStaysWithinWhatItsLibraryLinks) {
    const LinkLists lists = projectLinkLists();
    ASSERT_TRUE(lists.targets.contains("ostrune_common")) << "the link lists were not read";
    ASSERT_TRUE(lists.targets.contains("vessix_binding"));
    const IncludeReport report = checkIncludes(lists);
    // Lower bounds against an empty success: with a wrong root or unresolved include directories,
    // few files or includes would be reached and nothing would be reported.
    EXPECT_GT(report.filesRead, 300);
    EXPECT_GT(report.includesResolved, 500);
    // Attributes the failure to the file and line of the include itself, with the path relative to
    // the source root.
    for (const Finding& finding : report.findings)
        ADD_FAILURE_AT(finding.file.c_str(), finding.line) << finding.text;
}

// The exception moves ostrune_theme_color from the layer of "theme", index 9 in kLayerOrder, to
// that of "providers", index 6. Libraries from index 6 upwards may then link it.
TEST(Layers, LinkListsFollowTheLayerOrder) {
    const LinkLists lists = projectLinkLists();
    ASSERT_FALSE(lists.folderTargets.empty());
    // The colour maths of theme/ serves the state too (the colour scheme of a brightness).
    for (const std::string& problem :
         checkOrder(lists, kLayerOrder, {{"ostrune_theme_color", "providers"}}))
        ADD_FAILURE() << problem;
}

// A small tree with its own link lists: the check names the file and line of each include that
// crosses into a folder its library does not link.
struct LayerCheckTest : ::testing::Test {
    // Must be declared before root, which is initialised from it.
    test::TempHome home;
    std::string root = home.path().toStdString();

    // Tests write the same path twice and count on the second text replacing the first.
    void write(const std::string& relative, const std::string& text) {
        test::writeFile(QString::fromStdString(root + "/" + relative),
                        QByteArray::fromStdString(text));
    }

    // The base chain is lib_core to lib_models to lib_common, with vessix_binding standing apart.
    // extraLinks is appended as raw lines in the same format, so a test can add links as well as
    // whole targets.
    LinkLists lists(const std::string& extraLinks = {}) {
        std::string text;
        // Each library gets one source, which ties it to a folder, and one include directory. With
        // root/app as that directory, "common/a.h" resolves to app/common/a.h.
        const auto target = [&](const std::string& name, const std::string& source,
                                const std::string& include) {
            text += "target\t" + name + "\n";
            text += "source\t" + name + "\t" + root + "/" + source + "\n";
            text += "include\t" + name + "\t" + root + "/" + include + "\n";
        };
        target("lib_common", "app/common/a.cpp", "app");
        target("lib_models", "app/models/m.cpp", "app");
        target("lib_core", "app/core/c.cpp", "app");
        target("vessix_binding", "packages/vessix/binding/b.cpp", "packages/vessix/binding");
        text += "link\tlib_models\tlib_common\n";
        text += "link\tlib_core\tlib_models\n";
        // A link to a name without a target line, as real lists have for Qt.
        text += "link\tlib_core\tQt6::Core\n";
        return parseLinkLists(text + extraLinks, root);
    }
};

TEST_F(LayerCheckTest, NamesFileAndLineOfEachForbiddenInclude) {
    write("app/common/a.h", "#pragma once\n");
    write("app/common/a.cpp", "#include \"common/a.h\"\n#include <QString>\n");
    write("app/models/m.h", "#pragma once\n#include \"common/a.h\"\n");
    write("app/models/m.cpp", "#include \"m.h\"\n");
    // lib_core names only lib_models as a direct link among these libraries, so the include of
    // common/a.h passes through the transitive closure.
    write("app/core/c.cpp", "#include \"models/m.h\"\n#include \"common/a.h\"\n");
    write("packages/vessix/binding/b.h", "#pragma once\n");
    write("packages/vessix/binding/b.cpp", "#include \"b.h\"\n");
    EXPECT_TRUE(checkIncludes(lists()).findings.empty()) << "downward through the links is fine";

    write("app/common/a.cpp", "#include \"common/a.h\"\n\n  #  include <models/m.h>\n");
    write("packages/vessix/binding/b.cpp",
          "#include \"b.h\"\n#include \"../../../app/common/a.h\"\n");
    // lib_models does not name the directory of b.h. The header is still found, because the
    // directories of all targets are searched.
    write("app/models/m.cpp", "#include \"m.h\"\n#include \"b.h\"\n");
    write("app/orphan/o.h", "#pragma once\n");
    // app/orphan has no source in any target and is nobody's include directory, so it has no
    // owner.
    write("app/core/c.cpp", "#include \"orphan/o.h\"\n");
    const IncludeReport report = checkIncludes(lists());
    std::vector<std::string> found;
    for (const Finding& f : report.findings)
        found.push_back(f.where() + ": " + f.text);
    // Files of app/ come before those of packages/, and each group is sorted by path.
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "app/common/a.cpp:3: includes \"models/m.h\" from app/models (lib_models), which "
                  "lib_common does not link",
                  "app/core/c.cpp:1: includes \"orphan/o.h\" from app/orphan, which belongs to no "
                  "library",
                  "app/models/m.cpp:2: includes \"b.h\" from packages/vessix/binding "
                  "(vessix_binding), which lib_models does not link",
                  "packages/vessix/binding/b.cpp:2: includes \"../../../app/common/a.h\" from "
                  "app/common, but nothing outside app/ may include app/",
              }));
    // Headers count too: two files each in common, models and binding, c.cpp in core and o.h in
    // orphan.
    EXPECT_EQ(report.filesRead, 8);

    // A link makes the include allowed.
    EXPECT_EQ(checkIncludes(lists("link\tlib_common\tlib_models\n")).findings.size(), 3u);
}

TEST_F(LayerCheckTest, UiSubfolderIsALibraryOfItsOwn) {
    EXPECT_EQ(folderOf(root, root + "/app/platform/ui/q.cpp"), "app/platform/ui");
    EXPECT_EQ(folderOf(root, root + "/app/platform/linux/l.cpp"), "app/platform");
    // Here "ui.h" is a file name and not the ui folder, so the file stays with app/platform.
    EXPECT_EQ(folderOf(root, root + "/app/platform/ui.h"), "app/platform");
    // Every logic subfolder of custom/ is custom's; its widgets are custom/ui.
    EXPECT_EQ(folderOf(root, root + "/app/custom/smart_proxy/s.cpp"), "app/custom");
    EXPECT_EQ(folderOf(root, root + "/app/custom/ui/t.cpp"), "app/custom/ui");

    // lib_platform_ui has no include line of its own; its headers are found through root/app,
    // which the other libraries name. lib_core gets a link to lib_platform but none to
    // lib_platform_ui.
    const std::string platform = "target\tlib_platform\nsource\tlib_platform\t" + root +
                                 "/app/platform/p.cpp\ninclude\tlib_platform\t" + root +
                                 "/app\nlink\tlib_core\tlib_platform\n" +
                                 "target\tlib_platform_ui\nsource\tlib_platform_ui\t" + root +
                                 "/app/platform/ui/q.cpp\nlink\tlib_platform_ui\tlib_platform\n";
    write("app/platform/p.h", "#pragma once\n");
    write("app/platform/p.cpp", "#include \"platform/p.h\"\n");
    write("app/platform/ui/q.h", "#pragma once\n#include \"platform/p.h\"\n");
    write("app/platform/ui/q.cpp", "#include \"platform/ui/q.h\"\n");
    write("app/core/c.cpp", "#include \"platform/p.h\"\n#include \"platform/ui/q.h\"\n");
    std::vector<std::string> found;
    for (const Finding& f : checkIncludes(lists(platform)).findings)
        found.push_back(f.where() + ": " + f.text);
    EXPECT_EQ(found,
              std::vector<std::string>{
                  "app/core/c.cpp:2: includes \"platform/ui/q.h\" from app/platform/ui "
                  "(lib_platform_ui), which lib_core does not link"})
        << "linking the interfaces does not reach the widget side";
}

TEST_F(LayerCheckTest, OrderRefusesUpwardLinksAndUnplacedFolders) {
    // vessix_binding needs no entry, because folders outside app/ are left out of the order.
    const std::vector<std::vector<std::string>> order = {{"common"}, {"models"}, {"core"}};
    EXPECT_TRUE(checkOrder(lists(), order).empty());
    // The extra link closes a circle, so each of the three libraries reaches the other two.
    // lib_core, at the top, has nothing above it; lib_common has two such links and lib_models
    // one, which it reaches through lib_common.
    EXPECT_EQ(checkOrder(lists("link\tlib_common\tlib_core\n"), order),
              (std::vector<std::string>{
                  "lib_common (app/common) links lib_core (app/core), which lies above it",
                  "lib_common (app/common) links lib_models (app/models), which lies above it",
                  "lib_models (app/models) links lib_core (app/core), which lies above it",
              }))
        << "links count transitively";
    // Just one problem is expected, since a library without a layer is not compared any further.
    EXPECT_EQ(checkOrder(lists(), {{"common"}, {"models"}}),
              std::vector<std::string>{"app/core (lib_core) has no place in the layer order"});
    // A library placed with a lower folder may serve that folder's layer, and no layer below.
    EXPECT_TRUE(
        checkOrder(lists("link\tlib_models\tlib_core\n"), order, {{"lib_core", "models"}}).empty());
    // Placed with "models", lib_core has layer 1 and not 2. The link from lib_models, also 1, is
    // now level and passes, while lib_common at 0 still reaches two libraries above it.
    EXPECT_EQ(checkOrder(lists("link\tlib_common\tlib_core\n"), order, {{"lib_core", "models"}}),
              (std::vector<std::string>{
                  "lib_common (app/common) links lib_core (app/core), which lies above it",
                  "lib_common (app/common) links lib_models (app/models), which lies above it",
              }));
}

}  // namespace

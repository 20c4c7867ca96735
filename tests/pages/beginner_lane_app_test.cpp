// The lane section in the running application under Xvfb, against the stand-in core and a
// profile with a United States and a Hong Kong node: the tiles switch lanes through the beginner
// home's own operations, and closing the direct lane asks in the application's dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include "app_window.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/ui/look/look_line.h"
#include "pages/beginner_home/lane_section.h"
#include "pages/beginner_home/lane_tile.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/common_route.h"

namespace ostrune::test {
namespace {

const char* kLaneProfile = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: US-A1, type: ss, server: a2.example, port: 1}
proxy-groups:
  - {name: 节点选择, type: select, proxies: [HK-A1, US-A1]}
rules:
  - MATCH,节点选择
)";

class BeginnerLaneAppTest : public AppWindowFixture {
public:
    LaneSection* section = nullptr;

    void open() {
        ASSERT_TRUE(mountAt({900, 700}));
        ASSERT_TRUE(importProfile(kLaneProfile));
        (void)navigator()->push<bool>(new CommonDesktopRoute([this] {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            section = new LaneSection;
            column->addWidget(section);
            column->addStretch(1);
            return page;
        }));
        ASSERT_TRUE(settle([&] { return section && section->isVisible(); }));
        drawFrames(20);
    }
    std::optional<ProxyLane> stored(LaneScene scene) {
        return rootContainer().read(beginnerHomeControllerProvider)->laneOf(scene);
    }
    void tap(LaneScene scene) {
        QTest::mouseClick(section->tile(scene), Qt::LeftButton);
        drawFrames(3);
    }
    // The open dialog's button of that text.
    QAbstractButton* dialogButton(const QString& text) {
        for (CommonDialog* dialog : window->findChildren<CommonDialog*>()) {
            if (!dialog->isVisible())
                continue;
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                if (button->text() == text)
                    return button;
            }
        }
        return nullptr;
    }
    bool settled(LaneScene scene) {
        return settle([&] { return !section->tile(scene)->busy(); });
    }
};

TEST_F(BeginnerLaneAppTest, TilesSwitchLanesThroughTheHomeAndTheDirectLaneAsks) {
    open();
    ASSERT_TRUE(section);
    // The AI lane takes the United States node by itself.
    tap(LaneScene::ai);
    ASSERT_TRUE(settled(LaneScene::ai));
    ASSERT_TRUE(stored(LaneScene::ai));
    EXPECT_TRUE(stored(LaneScene::ai)->enable);
    ASSERT_TRUE(stored(LaneScene::ai)->target);
    EXPECT_EQ(stored(LaneScene::ai)->target->proxyName, "US-A1");
    EXPECT_TRUE(section->tile(LaneScene::ai)->inputs().on);
    EXPECT_FALSE(section->tile(LaneScene::ai)->noNode());
    // The proxy is off: the warning stands under the tiles.
    EXPECT_EQ(section->shownLines(), QList<QWidget*>{section->warning()});

    tap(LaneScene::direct);
    ASSERT_TRUE(settled(LaneScene::direct));
    ASSERT_TRUE(stored(LaneScene::direct));
    EXPECT_TRUE(stored(LaneScene::direct)->enable);
    // Closing asks; "保持开启" keeps it on, "仍然关闭" closes it.
    for (const auto& [answer, staysOn] :
         {std::pair{QStringLiteral("保持开启"), true}, {QStringLiteral("仍然关闭"), false}}) {
        SCOPED_TRACE(answer.toStdString());
        tap(LaneScene::direct);
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(settle([&] { return (button = dialogButton(answer)) != nullptr; }));
        drawFrames(20);
        if (staysOn)
            saveScreenshot(QStringLiteral("pages"),
                           QStringLiteral("beginner_lanes_direct_question"),
                           grabFromScreen(window));
        QTest::mouseClick(button, Qt::LeftButton);
        drawFrames(20);
        ASSERT_TRUE(settled(LaneScene::direct));
        ASSERT_TRUE(settle([&] { return dialogButton(answer) == nullptr; }));
        EXPECT_EQ(stored(LaneScene::direct)->enable, staysOn);
        EXPECT_EQ(section->tile(LaneScene::direct)->inputs().on, staysOn);
    }
}

}  // namespace
}  // namespace ostrune::test

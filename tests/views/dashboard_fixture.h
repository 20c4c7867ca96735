#pragma once

// The real application showing its dashboard, with the application's memory scripted and
// helpers to press what a person presses.

#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "app_window.h"
#include "enum/enum_ext.h"
#include "fake_process_memory.h"
#include "providers/settings.h"
#include "views/dashboard/dashboard_view.h"

namespace ostrune::test {

constexpr char kDashboardProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01"]}
rules:
  - MATCH,Proxy
)";

class DashboardFixture : public AppWindowFixture {
public:
    std::shared_ptr<FakeProcessMemory> memory =
        std::make_shared<FakeProcessMemory>(QList<qint64>{3 * 1024 * 1024});

    void SetUp() override {
        AppWindowFixture::SetUp();
        processMemory = memory;
    }

    // Starts the application at size and shows the dashboard.
    DashboardView* openDashboard(QSize size = QSize(1000, 700)) {
        if (!mountAt(size))
            return nullptr;
        if (!goTo(PageLabel::dashboard))
            return nullptr;
        return find<DashboardView>();
    }

    void setStored(const QList<DashboardWidget>& widgets) {
        rootContainer().read(appSettingProvider.notifier())->update([widgets](AppSettingProps p) {
            p.dashboardWidgets = widgets;
            return p;
        });
        drawFrames(10);
    }

    // Lists compared by size first: Qt compares two empty lists through a null pointer.
    static bool same(const QList<DashboardWidget>& a, const QList<DashboardWidget>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    QList<DashboardWidget> stored() {
        return rootContainer().read(appSettingProvider).dashboardWidgets;
    }

    // Clicks where a person would: on the deepest widget under the point, from which the
    // press travels up to whoever takes it.
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(widget, nullptr);
        const QPoint point = at.value_or(widget->rect().center());
        QWidget* target = widget->childAt(point);
        if (!target)
            target = widget;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, point));
        drawFrames(5);
    }

    // Advances virtual time in frames.
    void advance(int ms) { drawFrames(ms / 16 + 1); }
};

}  // namespace ostrune::test

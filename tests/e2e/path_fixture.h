#pragma once

// The application in a real window on the test's own display, driven as a person drives it:
// the pointer and the keys go through the X server (XTest) to the screen place of the widget a
// step names; state is read only to check a step, and every step leaves a picture.

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <nlohmann/json.hpp>

#include "app_window.h"
#include "e2e_steps.h"
#include "pages/home/app_sidebar_container.h"
#include "pages/home/home_navigation_bar.h"
#include "providers/navigation_state.h"
#include "theme/tooltip_text.h"
#include "views/profiles/add_profile_view.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/modal_route.h"
#include "x_input.h"

namespace ostrune::test {

constexpr char kPathProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: ss, server: 127.0.0.1, port: 8002, cipher: aes-128-gcm, password: a}
  - {name: "Lost 03", type: ss, server: 127.0.0.1, port: 8003, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01", "Osaka 02", "Lost 03"]}
rules:
  - MATCH,Proxy
)";

class PathFixture : public AppWindowFixture {
public:
    static constexpr QSize kWide{1000, 700};

    XInput input;

    void SetUp() override {
        AppWindowFixture::SetUp();
        ASSERT_TRUE(input.valid()) << "no XTest on the display";
    }

    // Presses and releases the left button over the point of the widget (its middle when
    // none), as the pointer would.
    // Waits as a person does until the place stands still and nothing lies over it (a page or
    // a dialog still coming in), then clicks there.
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(widget, nullptr);
        const QPointer<QWidget> target(widget);
        const QPoint local = at.value_or(widget->rect().center());
        std::optional<QPoint> last;
        qint64 since = 0;
        ASSERT_TRUE(waitFor(
            qPrintable(QStringLiteral("reach ") + widget->metaObject()->className() +
                       QLatin1Char(' ') + widget->objectName()),
            [&] {
                if (!target || !target->isVisible())
                    return false;
                const QPoint global = target->mapToGlobal(local);
                if (global != last) {
                    last = global;
                    since = clock.monotonicMs();
                    return false;
                }
                QWidget* under = QApplication::widgetAt(global);
                return clock.monotonicMs() - since >= 100 && under &&
                       (under == target || target->isAncestorOf(under));
            },
            5000));
        input.click(*last);
        drawFrames(3);
    }
    void type(const QString& text) {
        EXPECT_TRUE(input.type(text)) << text.toStdString();
        drawFrames(2);
    }
    void key(const char* name) {
        EXPECT_TRUE(input.key(name)) << name;
        drawFrames(2);
    }
    // Empties the one-line field the way a person does: a click in it, to its end, then back.
    void clearField(QPlainTextEdit* field) {
        click(field);
        key("End");
        for (qsizetype i = field->toPlainText().size(); i > 0; --i)
            key("BackSpace");
        (void)waitFor("the field is emptied", [&] { return field->toPlainText().isEmpty(); });
    }

    // Waits (real and frame time together) for what the step waits for, and names the step
    // when it does not come.
    bool waitFor(const char* step, const std::function<bool()>& done, qint64 limitMs = 20000) {
        if (settle(done, limitMs))
            return true;
        ADD_FAILURE() << "step \"" << step << "\" did not happen within " << limitMs << " ms";
        return false;
    }

    void shot(Steps& steps, const QString& step) {
        drawFrames(20);
        steps.shot(step, grabFromScreen(window));
    }

    // The destination of the page on whichever navigation shows, as a person clicks it.
    bool railTo(PageLabel label) {
        const NavigationState state = rootContainer().read(navigationStateProvider);
        int index = -1;
        for (int i = 0; i < state.navigationItems.size(); ++i) {
            if (state.navigationItems[i].label == label)
                index = i;
        }
        if (index < 0) {
            ADD_FAILURE() << "no destination for " << enumName(label).toStdString();
            return false;
        }
        if (state.viewMode == ViewMode::mobile) {
            auto* bar = find<HomeNavigationBar>();
            if (!bar)
                return false;
            click(bar, bar->destinationRect(index).center());
        } else {
            auto* rail = find<AppNavigationRail>();
            if (!rail)
                return false;
            click(rail, rail->destinationRect(index).center());
        }
        const bool arrived = waitFor(qPrintable(QStringLiteral("open ") + enumName(label)), [&] {
            return rootContainer().read(currentPageLabelProvider) == label;
        });
        drawFrames(20);
        return arrived;
    }

    // The tile of the settings row by its name.
    QWidget* rowTile(const QString& name) const {
        for (QWidget* row : window->findChildren<QWidget*>(name)) {
            if (!row->isVisible())
                continue;
            if (auto* item = qobject_cast<ListItem*>(row))
                return item->tile();
            if (auto* item = row->findChild<ListItem*>())
                return item->tile();
        }
        return nullptr;
    }
    void tapRow(const QString& name) {
        QWidget* tile = nullptr;
        ASSERT_TRUE(waitFor(qPrintable(QStringLiteral("see ") + name),
                            [&] { return (tile = rowTile(name)) != nullptr; }));
        click(tile);
        drawFrames(20);
    }

    // Ends the application as its window's end does, then starts it again on the same files.
    bool restart(QSize size = kWide) {
        unmount();
        endCodes.clear();
        return mountAt(size) != nullptr;
    }

    // The add button, the URL row, the address typed into the dialog, Submit.
    void addSubscription(Steps& steps, const QString& url, const QString& name) {
        auto* fab = find<CommonFloatingActionButton>(QStringLiteral("addProfile"));
        ASSERT_NE(fab, nullptr);
        click(fab->button());
        ASSERT_TRUE(waitFor("the add sheet opens", [&] { return find<AddProfileView>(); }));
        ListItem* row = nullptr;
        ASSERT_TRUE(waitFor("see the URL row", [&] {
            return (row = find<ListItem>(QStringLiteral("addFromUrl"))) != nullptr;
        }));
        shot(steps, name + QStringLiteral("_add_sheet"));
        click(row->tile());
        InputDialog* input = nullptr;
        ASSERT_TRUE(waitFor("the URL dialog opens",
                            [&] { return (input = dialogOnTop<InputDialog>()) != nullptr; }));
        drawFrames(30);
        QPlainTextEdit* field = input->field()->editor();
        click(field);
        type(url);
        ASSERT_TRUE(waitFor("the field shows the address", [&] {
            return field->toPlainText() == url;
        })) << field->toPlainText().toStdString();
        shot(steps, name + QStringLiteral("_typed"));
        click(input->submitButton());
    }

    // The database keeps times to the second; the list holds them finer until it is read again.
    static Profile toSeconds(Profile profile) {
        if (profile.lastUpdateDate) {
            profile.lastUpdateDate =
                QDateTime::fromSecsSinceEpoch(profile.lastUpdateDate->toSecsSinceEpoch());
        }
        return profile;
    }
    static QList<Profile> toSeconds(QList<Profile> profiles) {
        for (Profile& profile : profiles)
            profile = toSeconds(profile);
        return profiles;
    }

    // The content of the dialog on top, when it is a W.
    template <typename W>
    W* dialogOnTop() const {
        auto* route = dynamic_cast<ModalRoute*>(navigator()->topRoute());
        return route ? dynamic_cast<W*>(route->content()) : nullptr;
    }
    // Every text the dialog on top shows: its labels, text views and single lines.
    QString dialogText() const {
        auto* route = dynamic_cast<ModalRoute*>(navigator()->topRoute());
        if (!route || !route->view())
            return {};
        QStringList texts;
        for (QLabel* label : route->view()->findChildren<QLabel*>())
            texts << label->text();
        for (QTextEdit* view : route->view()->findChildren<QTextEdit*>())
            texts << view->toPlainText();
        for (TooltipText* line : route->view()->findChildren<TooltipText*>())
            texts << line->element().data;
        return texts.join(QLatin1Char('\n'));
    }
    // The visible button of the dialog on top with that text.
    QAbstractButton* dialogButton(const QString& text) const {
        auto* route = dynamic_cast<ModalRoute*>(navigator()->topRoute());
        if (!route || !route->view())
            return nullptr;
        for (auto* button : route->view()->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == text)
                return button;
        }
        return nullptr;
    }
    // Waits for no dialog on top, as after a button that closes it.
    bool noDialog(const char* step) {
        return waitFor(step, [&] { return !dynamic_cast<ModalRoute*>(navigator()->topRoute()); });
    }

    int journalCount(const std::string& method) const {
        int n = 0;
        for (const auto& line : coreFiles.journal())
            n += line.value("method", "") == method ? 1 : 0;
        return n;
    }
    // The parameters of the last request of that method; null when there was none.
    nlohmann::ordered_json lastParams(const std::string& method) const {
        nlohmann::ordered_json last;
        for (const auto& line : coreFiles.journal()) {
            if (line.value("method", "") == method && line.contains("data")) {
                const auto& data = line["data"];
                last = data.is_string()
                           ? nlohmann::ordered_json::parse(data.get<std::string>(), nullptr, false)
                           : data;
            }
        }
        return last;
    }
};

}  // namespace ostrune::test

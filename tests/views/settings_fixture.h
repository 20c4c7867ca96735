#pragma once

// The settings screens on the running application: pages pushed on its navigator, input through
// QTest events, the stored settings read back from the preferences file.

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <string>

#include "app_window.h"
#include "views/common/setting_rows.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/modal_route.h"

namespace ostrune::test {

using Leaves = std::map<std::string, std::string>;

inline void flatten(const nlohmann::json& json, const std::string& path, Leaves& out) {
    if (json.is_object() && !json.empty()) {
        for (auto it = json.begin(); it != json.end(); ++it)
            flatten(it.value(), path + "/" + it.key(), out);
    } else if (json.is_array() && !json.empty()) {
        for (size_t i = 0; i < json.size(); ++i)
            flatten(json[i], path + "/" + std::to_string(i), out);
    } else {
        out[path] = json.dump();
    }
}

inline Leaves leavesOf(const nlohmann::json& json) {
    Leaves out;
    flatten(json, "", out);
    return out;
}

// The paths whose values differ, either side.
inline std::vector<std::string> changedLeaves(const Leaves& before, const Leaves& after) {
    std::vector<std::string> changed;
    for (const auto& [path, value] : before) {
        auto found = after.find(path);
        if (found == after.end() || found->second != value)
            changed.push_back(path);
    }
    for (const auto& [path, value] : after) {
        if (!before.count(path))
            changed.push_back(path);
    }
    return changed;
}

class SettingsFixture : public AppWindowFixture {
public:
    // The application mounted, and the page pushed on its navigator, in view.
    template <typename Page>
    Page* open(QSize size = {1000, 760}) {
        if (!application() && !mountAt(size))
            return nullptr;
        (void)navigator()->push<Unit>(new CommonRoute([] { return new Page; }));
        drawFrames(30);
        return find<Page>();
    }

    ListItem* row(const QString& name) const {
        if (auto* setting = find<SettingRow>(name))
            return setting->item();
        return find<ListItem>(name);
    }

    void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        drawFrames(20);
    }
    void tapRow(const QString& name) {
        ListItem* item = row(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        click(item->tile());
    }

    ModalRoute* dialogRoute() const { return dynamic_cast<ModalRoute*>(navigator()->topRoute()); }
    template <typename W>
    W* dialog() const {
        ModalRoute* route = dialogRoute();
        return route ? dynamic_cast<W*>(route->content()) : nullptr;
    }
    void tapBarrier() {
        QTest::mouseClick(dialogRoute()->view(), Qt::LeftButton, {}, QPoint(3, 3));
        drawFrames(20);
    }
    // Picks the option at index in the options dialog on top.
    template <typename T>
    void choose(int index) {
        auto* options = dialog<OptionsDialog<T>>();
        ASSERT_NE(options, nullptr) << "no options dialog";
        click(options->rows().at(index)->tile());
    }
    void retype(TextField* field, const QString& text) {
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        QTest::keyClicks(field->editor(), text);
        drawFrames(2);
    }
    // Types into the input dialog on top and presses Submit.
    void submitInput(const QString& text) {
        auto* input = dialog<InputDialog>();
        ASSERT_NE(input, nullptr) << "no input dialog";
        retype(input->field(), text);
        click(input->submitButton());
    }

    // The stored settings once the debounced save has written them and the file holds still.
    nlohmann::json savedConfig() {
        drawFrames(50);
        nlohmann::json last = storedConfig();
        for (int i = 0; i < 20; ++i) {
            settle([] { return false; }, 300);
            nlohmann::json now = storedConfig();
            if (now == last)
                return now;
            last = std::move(now);
        }
        return last;
    }
};

}  // namespace ostrune::test

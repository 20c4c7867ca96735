#pragma once

// The profiles pages and the script library on the running application: profiles stored
// through the state, subscriptions served by a loopback server, the stand-in core checking
// and parsing what is stored.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextEdit>

#include "common/app_path.h"
#include "loopback_http_server.h"
#include "models/profile.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/navigator.h"

namespace ostrune::test {

inline constexpr char kProfileYaml[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: ss, server: 127.0.0.1, port: 8002, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01", "Osaka 02"]}
rules:
  - DOMAIN-SUFFIX,example.org,Proxy
  - MATCH,Proxy
)";

// A subscription answer: the file name names the profile, the usage fills its bar.
inline CannedReply subscriptionReply(const QByteArray& fileName = "Home") {
    return CannedReply{200,
                       {{"subscription-userinfo",
                         "upload=1073741824; download=2147483648; total=10737418240; "
                         "expire=4102444800"},
                        {"content-disposition", "attachment; filename=" + fileName}},
                       QByteArray(kProfileYaml)};
}

class ProfilesFixture : public SettingsFixture {
public:
    LoopbackHttpServer server;

    bool start(QSize size = {1000, 760}) { return mountAt(size) != nullptr; }

    std::shared_ptr<Profiles> profilesNotifier() {
        return rootContainer().read(profilesProvider.notifier());
    }
    QList<Profile> profiles() { return rootContainer().read(profilesProvider); }
    std::optional<Profile> stored(qint64 id) { return ProfilesExt::getProfile(profiles(), id); }
    Database& db() { return *rootContainer().read(databaseProvider); }
    // The rows the table holds, by id.
    QList<qint64> storedIds() {
        const auto rows =
            runTask(db().customSelect<qint64>("SELECT id FROM profiles ORDER BY \"order\"", {}, 0,
                                              [](const RowReader& row) {
                                                  return SqlAdapter<qint64>::fromSql(row.value(0));
                                              })
                        .get());
        QList<qint64> ids;
        for (qint64 id : rows)
            ids.append(id);
        return ids;
    }
    // Waits for the writes issued so far.
    void drain() { runTask(db().profiles.count().getSingle()); }

    static QString profilePath(qint64 id) { return appPath().getProfilePath(id); }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A profile stored with its file written, as a finished download leaves it.
    Profile storeProfile(const QString& label, const QString& url = QString(),
                         const QByteArray& yaml = QByteArray(kProfileYaml)) {
        Profile profile = Profile::normal(label, url);
        profile.lastUpdateDate = QDateTime::currentDateTime();
        QDir().mkpath(QFileInfo(profilePath(profile.id)).path());
        QFile file(profilePath(profile.id));
        file.open(QIODevice::WriteOnly);
        file.write(yaml);
        file.close();
        profilesNotifier()->put(profile);
        drain();
        settle([&] { return stored(profile.id).has_value(); });
        return *stored(profile.id);
    }

    // Pushes a page built now on the root navigator.
    template <typename Page>
    Page* push(Page* page) {
        (void)navigator()->push<Unit>(new CommonRoute([page] { return page; }));
        drawFrames(30);
        return page;
    }

    // Opens the card's menu with its more button and clicks the entry of that label; an entry
    // under a sub-menu is reached by clicking the sub-menu's entry first.
    void pressCardMenu(qint64 id, const QString& label, const QString& subMenu = {}) {
        auto* page = find<ProfilesView>();
        ASSERT_NE(page, nullptr) << "the profiles page is not shown";
        ProfileItem* card = page->itemOf(id);
        ASSERT_NE(card, nullptr) << "no card for " << id;
        IconButton* more = nullptr;
        for (auto* button : card->findChildren<IconButton*>(QStringLiteral("profileMore"))) {
            if (button->isVisible())
                more = button;
        }
        ASSERT_NE(more, nullptr) << "the card shows no menu button";
        click(more);
        ASSERT_TRUE(settle([&] { return find<CommonPopupMenu>() != nullptr; }));
        drawFrames(20);
        CommonPopupMenuItems* items = find<CommonPopupMenu>()->items();
        const auto entryOf = [](CommonPopupMenuItems* level,
                                const QString& text) -> PopupMenuEntry* {
            for (PopupMenuEntry* entry : level->entries()) {
                if (entry->item().label == text)
                    return entry;
            }
            return nullptr;
        };
        if (!subMenu.isEmpty()) {
            PopupMenuEntry* opener = entryOf(items, subMenu);
            ASSERT_NE(opener, nullptr) << subMenu.toStdString();
            click(opener);
            ASSERT_TRUE(settle([&] { return items->subMenuOpen() && items->subMenuItems(); }));
            drawFrames(20);
            items = items->subMenuItems();
        }
        PopupMenuEntry* entry = entryOf(items, label);
        ASSERT_NE(entry, nullptr) << label.toStdString();
        ASSERT_TRUE(entry->isVisible()) << label.toStdString();
        click(entry);
    }

    // The button of that text in the dialog on top.
    QPushButton* dialogButton(const QString& text) const {
        ModalRoute* route = dialogRoute();
        if (!route)
            return nullptr;
        for (auto* button : route->view()->findChildren<QPushButton*>()) {
            if (button->text() == text && button->isVisible())
                return button;
        }
        return nullptr;
    }
    // Answers the question on top: Confirm, Cancel, or a tap outside.
    enum class Answer { confirm, cancel, dismiss };
    void answer(Answer answer) {
        ASSERT_NE(dialogRoute(), nullptr) << "no question";
        if (answer == Answer::dismiss) {
            tapBarrier();
            return;
        }
        const QString text =
            answer == Answer::confirm ? AppLocalizations().confirm() : AppLocalizations().cancel();
        QPushButton* button = dialogButton(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        click(button);
    }
    // The texts of the labels of the dialog on top.
    QStringList dialogTexts() const {
        QStringList texts;
        if (ModalRoute* route = dialogRoute()) {
            for (QLabel* label : route->view()->findChildren<QLabel*>())
                texts << label->text();
            for (QTextEdit* view : route->view()->findChildren<QTextEdit*>())
                texts << view->toPlainText();
        }
        return texts;
    }
    bool dialogSays(const QString& text) const {
        return dialogTexts().join(QLatin1Char('\n')).contains(text);
    }
};

}  // namespace ostrune::test

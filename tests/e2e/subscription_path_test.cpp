// Adding a subscription by its URL on the profiles page, through the X server: the card shows the
// server's name for it, its usage and when it was updated, and its file lies in the profiles
// folder; a second URL whose body is damaged says so and leaves the first profile as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "loopback_http_server.h"
#include "models/subscription_info.h"
#include "path_fixture.h"
#include "providers/database_lists.h"
#include "providers/settings.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/text_field.h"

namespace ostrune::test {
namespace {

// Serves a profile from a loopback server, adds it through the profiles page and compares the
// card, the stored profile and the file on disk with what was sent. A second, damaged address must
// then end in a message and leave all of that unchanged. This constant is both the header the
// server sends and the source of the expected figures, so the two cannot drift apart.
constexpr char kUsage[] =
    "upload=1073741824; download=2147483648; total=10737418240; expire=4102444800";

class SubscriptionPath : public PathFixture {
public:
    // As a member it lives until after TearDown, so it can still answer while the application is
    // being ended.
    LoopbackHttpServer server;

    void SetUp() override {
        PathFixture::SetUp();
        server.setHandler([](const SeenRequest& request) {
            // Each request starts from a fresh copy, so cutting the body for one does not affect
            // the next.
            QByteArray body(kPathProfile);
            // Cut inside a node's entry: no reader can make a configuration of it.
            if (request.target == "/damaged")
                body = body.left(body.indexOf("Osaka") + 3);
            // Both addresses get status 200 and the same headers, so only the body can cause the
            // failure. The damaged one ends in "Osa". The %20 in the file name must reach the card
            // as a space.
            return CannedReply{200,
                               {{"subscription-userinfo", kUsage},
                                {"content-disposition", "attachment; filename=Home%20Line"}},
                               body};
        });
    }

    QList<Profile> profiles() const { return rootContainer().read(profilesProvider); }
    ProfilesView* page() const { return find<ProfilesView>(); }
    // Hidden files are listed too, so a leftover with a dot name would show. QDir sorts by name by
    // default, which lets two listings be compared directly.
    QStringList profileFiles() const {
        return QDir(appPath().profilesPath())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QStringList unfinishedSaves() const {
        return QDir(appPath().profileSavesDirPath())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // An unreadable file gives an empty array, which fails the comparison with the profile's text.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SubscriptionPath, TheCardShowsTheServersFiguresAndADamagedSecondLeavesTheFirst) {
    Steps steps(QStringLiteral("subscription"));
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(railTo(PageLabel::profiles));
    ASSERT_TRUE(page());
    shot(steps, QStringLiteral("empty"));

    addSubscription(steps, server.url(QStringLiteral("/home")), QStringLiteral("first"));
    ASSERT_TRUE(waitFor("the profile is stored", [&] { return profiles().size() == 1; }));
    // A copy, kept to compare with the stored profile after the second attempt.
    const Profile first = profiles().first();
    ProfileItem* card = nullptr;
    // The page is looked up at every poll, and the card found last is kept for the checks below.
    ASSERT_TRUE(waitFor("the card shows", [&] {
        return page() && (card = page()->itemOf(first.id)) && card->isVisible();
    }));
    auto* title = card->findChild<TooltipText*>(QStringLiteral("profileTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->element().data, QStringLiteral("Home Line")) << "the header's file name";
    auto* usage = card->findChild<SubscriptionInfoView*>(QStringLiteral("subscriptionInfo"));
    ASSERT_NE(usage, nullptr);
    EXPECT_FALSE(usage->isEmpty());
    const SubscriptionInfo figures = SubscriptionInfo::formHString(QString::fromLatin1(kUsage));
    // The expected text comes from the view's own formatter, so this checks the figures and not
    // the wording.
    EXPECT_EQ(usage->text(), SubscriptionInfoView::usageText(figures));
    ASSERT_TRUE(usage->progress());
    // Upload and download add up to 3221225472, which is 0.3 of the total of 10737418240.
    EXPECT_NEAR(*usage->progress(), 0.3, 0.001) << "3 GiB used of 10";
    auto* time = card->findChild<TooltipText*>(QStringLiteral("lastUpdateTime"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->element().data, AppLocalizations().justNow());
    const QString file = appPath().getProfilePath(first.id);
    EXPECT_EQ(bytesOf(file), QByteArray(kPathProfile)) << "the file in the profiles folder";
    EXPECT_EQ(rootContainer().read(currentProfileIdProvider), first.id) << "the first is chosen";
    shot(steps, QStringLiteral("first_card"));
    const QStringList filesBefore = profileFiles();

    addSubscription(steps, server.url(QStringLiteral("/damaged")), QStringLiteral("second"));
    ASSERT_TRUE(waitFor("the failure is told", [&] {
        // The input dialog must be gone first, so that its own text is not taken for the failure
        // message.
        return !dialogOnTop<InputDialog>() &&
               dialogText().contains(AppLocalizations().addProfile()) &&
               dialogButton(AppLocalizations().confirm());
    })) << dialogText().toStdString();
    const QString told = dialogText();
    // The text must be more than 10 characters longer than the title, which a bare title cannot
    // be.
    EXPECT_GT(told.size(), AppLocalizations().addProfile().size() + 10)
        << "a reason, not only a title: " << told.toStdString();
    shot(steps, QStringLiteral("damaged_told"));
    click(dialogButton(AppLocalizations().confirm()));
    ASSERT_TRUE(noDialog("the message closes"));

    ASSERT_EQ(profiles().size(), 1);
    const Profile after = profiles().first();
    EXPECT_EQ(toSeconds(after), toSeconds(first)) << "the first profile is as it was";
    EXPECT_EQ(bytesOf(file), QByteArray(kPathProfile));
    EXPECT_EQ(profileFiles(), filesBefore) << "no file of the damaged one";
    // A save that was begun and given up must not leave its file in the saves folder either.
    EXPECT_EQ(unfinishedSaves(), QStringList());
    EXPECT_EQ(rootContainer().read(currentProfileIdProvider), first.id);
    // Compares pointers: the card must be the same widget, not a new one built for the same
    // profile.
    EXPECT_EQ(page()->itemOf(first.id), card) << "the card stays";
    shot(steps, QStringLiteral("first_kept"));
}

}  // namespace
}  // namespace ostrune::test

/*
 * Opens an editor page in YAML mode with only its title set, then asks the set-up action for the
 * built text by profile id and hands the page a fresh set of props once it arrives.
 */
#include "views/profiles/preview_profile_view.h"

#include <QPointer>
#include <QTimer>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/async.h"
#include "rx/container.h"
#include "views/editor/editor_page.h"

namespace ostrune {

namespace {

EditorPageProps previewProps(const QString& title, std::optional<QString> content) {
    EditorPageProps props;
    props.title = title;
    props.content = std::move(content);
    props.languages = {Language::yaml};
    return props;
}

// The page can be deleted while the build is awaited, so it is held as a guarded pointer and
// checked after the co_await.
QCoro::Task<> loadPreview(QPointer<EditorPage> page, qint64 id, QString title) {
    auto building =
        globalState().container().read(setupActionProvider.notifier())->getProfileWithId(id);
    QString text = co_await std::move(building);
    if (page)
        page->setProps(previewProps(title, std::move(text)));
}

}  // namespace

EditorPage* PreviewProfileView(const Profile& profile) {
    const QString title = ProfileExtension::realLabel(profile);
    auto* page = new EditorPage(previewProps(title, std::nullopt));
    page->setObjectName(QStringLiteral("PreviewProfileView"));
    QPointer<EditorPage> guarded(page);
    // Copied out, as the caller's reference may be gone when the timer fires.
    const qint64 id = profile.id;
    // After the first frame: the page slides in before the build starts.
    QTimer::singleShot(0, page, [guarded, id, title] {
        detach(loadPreview(guarded, id, title), QStringLiteral("PreviewProfileView"));
    });
    return page;
}

}  // namespace ostrune

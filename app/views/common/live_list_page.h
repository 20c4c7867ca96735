#pragma once

// What the live-list pages (connections, requests, logs) share: the body that shows the list
// or the empty view, the frame with its search, keyword chips and follow button, and the
// throttled transfer of a bursty list into the page.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

#include "common/timer_key.h"
#include "widgets/list/live_list_view.h"
#include "widgets/scroll/scroll_to_end_box.h"

namespace ostrune {

class CommonScaffoldState;
class FadeRotationScaleBox;
class NullStatus;

// The untyped part of LiveListBody: the list in its box, or the empty view.
class LiveListBodyBase : public QStackedWidget {
    Q_OBJECT
public:
    using IllustrationFactory = std::function<QWidget*()>;

    // Made when the body is first shown.
    NullStatus* emptyView() const { return _empty; }

protected:
    LiveListBodyBase(QString emptyText, IllustrationFactory illustration, QWidget* parent);
    // Dresses the list (scroll bar, clamped scrolling) and puts its box in the body.
    void placeList(QAbstractScrollArea* list, QWidget* box);
    void showEmptyOrList(bool empty);
    void showEvent(QShowEvent* event) override;

private:
    QString _emptyText;
    IllustrationFactory _illustration;
    QWidget* _box = nullptr;
    NullStatus* _empty = nullptr;
    bool _isEmpty = true;
};

// The body of a live-list page: a LiveListView in a ScrollToEndBox, or the empty view while
// there is nothing to show. With newestOnTop the end that following keeps in view is the top.
template <typename T>
class LiveListBody final : public LiveListBodyBase {
public:
    LiveListBody(QString emptyText, IllustrationFactory illustration,
                 typename LiveListView<T>::RowFactory create,
                 typename LiveListView<T>::RowBinder bind, bool newestOnTop,
                 QWidget* parent = nullptr)
        : LiveListBodyBase(std::move(emptyText), std::move(illustration), parent),
          _list(new LiveListView<T>(std::move(create), std::move(bind))),
          _box(new ScrollToEndBox<T>(_list)) {
        _box->setEndAtMinimum(newestOnTop);
        placeList(_list, _box);
    }

    LiveListView<T>* list() const { return _list; }
    ScrollToEndBox<T>* box() const { return _box; }
    const QList<T>& shown() const { return _list->entries(); }

    // Shows entries. While following, the box brings the newest into view; otherwise the rows
    // the user reads stay where they are.
    LiveUpdate setEntries(QList<T> entries, bool follow) {
        const LiveUpdate update = _list->setEntries(std::move(entries), !follow);
        showEmptyOrList(_list->entries().isEmpty());
        _box->update(_list->entries(), follow);
        return update;
    }

private:
    LiveListView<T>* _list;
    ScrollToEndBox<T>* _box;
};

// The frame of a live-list page: the scaffold with its title, actions, search and keyword
// chips, and, on pages that follow their newest entry, the button that turns following on and
// off.
class LiveListFrame final {
public:
    struct Options {
        QString title;
        QWidget* body = nullptr;
        QList<QWidget*> actions;
        std::function<void(const QString&)> onSearch;
        std::function<void(const QList<QString>&)> onKeywordsUpdate;
        // The follow button's object name; empty on pages that do not follow.
        QString followName;
        std::function<void()> onFollowPressed;

        // The search and keyword handlers of page, which may be gone when they are called.
        template <class Page>
        static Options of(QPointer<Page> page, QString title, QWidget* body,
                          QList<QWidget*> actions) {
            Options options{.title = std::move(title), .body = body, .actions = std::move(actions)};
            options.onSearch = [page](const QString& value) {
                if (page)
                    page->_onSearch(value);
            };
            options.onKeywordsUpdate = [page](const QList<QString>& keywords) {
                if (page)
                    page->_onKeywordsUpdate(keywords);
            };
            return options;
        }
    };

    // Builds the frame into page, which it fills.
    LiveListFrame(QWidget* page, Options options);

    CommonScaffoldState* scaffold() const { return _scaffold; }
    QAbstractButton* followButton() const { return _followButton; }
    // The button for following on or off; a change of icon is animated.
    void showFollowing(bool following);

    // What a row's chip does: adds the text as a keyword chip of the scaffold around from.
    static void addKeyword(const QWidget* from, const QString& keyword);

private:
    CommonScaffoldState* _scaffold = nullptr;
    FadeRotationScaleBox* _followBox = nullptr;
    QPointer<QAbstractButton> _followButton;
    QString _followName;
    std::function<void()> _onFollowPressed;
    bool _following = false;
};

// Arms the trailing 300 ms window under tag, or joins the one armed. When it ends and page is
// still there: if differs() the newest list is not the one shown, so apply() runs after the
// next drawn frame, again only while page is there.
void throttleLiveTransfer(QWidget* page, const TimerKey& tag, int windowMs,
                          std::function<bool()> differs, std::function<void()> apply);

}  // namespace ostrune

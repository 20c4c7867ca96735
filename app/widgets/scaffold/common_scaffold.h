#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/app_bar_state.h"

class QAbstractScrollArea;
class QLineEdit;
class QVBoxLayout;

namespace ostrune {

class AppBar;
class FlowLayout;
class LinearProgress;

// What a page hands its scaffold. The widgets pass to the scaffold.
struct CommonScaffold {
    // Used instead of the scaffold's own bar; the loading strip still lies over its bottom edge.
    QWidget* appBar = nullptr;
    QWidget* body = nullptr;
    // The bar's title outside search; needed whenever no bar is given.
    std::optional<QString> title;
    bool isLoading = false;
    QList<QWidget*> actions;
    QWidget* floatingActionButton = nullptr;
    // Enables search: its callback, whether the bar adds its own search button, the query.
    std::optional<AppBarSearchState> searchState;
    // Hears the keyword list after every build of the keyword area.
    std::function<void(const QList<QString>&)> onKeywordsUpdate;
    // Kept for the frame; none: the frame's default.
    std::optional<bool> resizeToAvoidBottomInset;
};

// The frame of a page: a 56 high bar with the loading strip over its bottom edge, an optional
// search mode in which the title turns into an input, removable keyword chips above the body,
// and a floating button that folds its label while the body is scrolled towards its end.
class CommonScaffoldState final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 56;
    static constexpr QRgb kSearchBarDark = 0xFF212121;
    static constexpr QRgb kSearchBarLight = 0xFFFFFFFF;
    static constexpr QRgb kSearchIcon = 0xFF9E9E9E;

    explicit CommonScaffoldState(CommonScaffold view, QWidget* parent = nullptr);
    ~CommonScaffoldState() override;

    // The page built again: a search configuration that differs ends or changes search, an
    // equal one keeps what was typed; the loading flag follows.
    void rebuild(CommonScaffold view);
    const CommonScaffold& view() const { return _view; }

    void addKeyword(const QString& keyword);
    // Clears the input (telling the page) and leaves search; nothing outside search.
    void handleExitSearching();

    bool isSearch() const;
    std::optional<QString> query() const;
    const QList<QString>& keywords() const { return _keywords; }
    bool isLoading() const { return _loading; }
    bool isFabExtended() const { return _fabExtended; }

    // The parts as they are now, for the pages' tests and the screenshots.
    QWidget* barSlot() const { return _barSlot; }
    AppBar* ownBar() const { return _bar; }
    QLineEdit* searchInput() const { return _searchInput; }
    LinearProgress* loadingStrip() const { return _progress; }
    QWidget* keywordsArea() const { return _keywordsArea; }

signals:
    void searchModeChanged(bool searching);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _updateSearchState(
        const std::function<std::optional<AppBarSearchState>(std::optional<AppBarSearchState>)>&
            transform);
    void _setAppBarState(AppBarState state);
    void _deleteKeyword(const QString& keyword);
    void _handleClear();
    void _handleClearInput();
    void _setLoading(bool loading);
    void _setFabExtended(bool extended);
    void _setKeywords(QList<QString> keywords);

    void _buildAppBar();
    void _buildAppBarWrap(bool searching);
    void _buildKeywords();
    void _placeBody(QWidget* body);
    void _placeFloatingButton(QWidget* button);
    void _layoutOverlays();
    void _watchScrollAreas();
    void _scrolled(QAbstractScrollArea* area, int value);
    void _notifySearch(const QString& text) const;
    // Takes the page's own widgets back from the bar, so a rebuilt bar does not delete them.
    void _reclaimActions();

    CommonScaffold _view;
    AppBarState _appBarState;
    bool _loading = false;
    bool _fabExtended = true;
    QList<QString> _keywords;

    QWidget* _barSlot;
    AppBar* _bar = nullptr;
    QPointer<QWidget> _searchWrap;
    QLineEdit* _searchInput;
    LinearProgress* _progress;
    QWidget* _bodySlot;
    QVBoxLayout* _bodyColumn;
    QWidget* _keywordsArea;
    FlowLayout* _keywordsFlow;
    QPointer<QWidget> _body;
    QPointer<QWidget> _fab;
    QList<QPointer<QAbstractScrollArea>> _scrollAreas;
    QList<int> _scrollValues;
    // A pointer, wheel, key or touch event reached a watched scroll area since the last turn of
    // the event loop: a scroll now is the user's.
    bool _userInput = false;
    bool _followsTheme = false;
    bool _hadBackButton = false;
    quint64 _keywordsBuild = 0;
};

// Whether the route holding widget has a route under it to go back to.
bool impliesBackButton(const QWidget* widget);

namespace BuildContextExtension {

// The nearest scaffold at or above widget, or null.
CommonScaffoldState* commonScaffoldState(const QWidget* widget);

}  // namespace BuildContextExtension

}  // namespace ostrune

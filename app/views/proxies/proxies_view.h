#pragma once

// The proxies page: the groups of the running configuration as tabs of cards or as one list of
// group headers, a search over member names, and the menu of the style and providers sheets.
// The tab layout adds the locate action and the floating delay test.

#include <QPointer>
#include <QWidget>

#include "widgets/navigation/common_popup_box.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

class DelayTestButton;
class IconButton;
class ProxiesListView;
class ProxiesTabView;

class ProxiesView final : public QWidget {
    Q_OBJECT
public:
    explicit ProxiesView(QWidget* parent = nullptr);

    CommonScaffoldState* scaffold() const { return _scaffold; }
    // Null in the list layout.
    ProxiesTabView* tabView() const;
    // Null in the tab layout.
    ProxiesListView* listView() const;
    CommonPopupBox* menuBox() const { return _menu; }
    DelayTestButton* delayTestButton() const;
    IconButton* locateButton() const;
    bool hasProviders() const { return _hasProviders; }
    bool isTab() const { return _isTab; }

    void _onSearch(const QString& text);

private:
    void rebuild();
    // The body, actions and floating button of the layout the setting asks for.
    void buildLayout(CommonScaffold& view);

    CommonScaffoldState* _scaffold;
    QPointer<ProxiesTabView> _tabView;
    QPointer<ProxiesListView> _listView;
    QPointer<CommonPopupBox> _menu;
    QPointer<DelayTestButton> _fab;
    QPointer<IconButton> _locate;
    bool _hasProviders = false;
    bool _isTab = false;
    bool _loading = false;
};

}  // namespace ostrune

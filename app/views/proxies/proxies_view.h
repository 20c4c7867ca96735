#pragma once

// The proxies page: the groups of the running configuration as tabs of cards, a search over
// member names, the locate action and the floating delay test.

#include <QPointer>
#include <QWidget>

namespace ostrune {

class CommonScaffoldState;
class DelayTestButton;
class IconButton;
class ProxiesTabView;

class ProxiesView final : public QWidget {
    Q_OBJECT
public:
    explicit ProxiesView(QWidget* parent = nullptr);

    CommonScaffoldState* scaffold() const { return _scaffold; }
    ProxiesTabView* tabView() const;
    DelayTestButton* delayTestButton() const;
    IconButton* locateButton() const;
    bool hasProviders() const { return _hasProviders; }
    bool isTab() const { return _isTab; }

    void _onSearch(const QString& text);

private:
    void rebuild();

    CommonScaffoldState* _scaffold;
    QPointer<ProxiesTabView> _tabView;
    QPointer<DelayTestButton> _fab;
    QPointer<IconButton> _locate;
    bool _hasProviders = false;
    bool _isTab = false;
    bool _loading = false;
};

}  // namespace ostrune

#pragma once

// The tab layout of the proxies page: a scrolling tab bar of the shown groups with the group
// menu over its end while it overflows, and one page of cards per group, built when first shown.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace ostrune {

class AnimationController;
class IconButton;
class NullStatus;
class ProxyGroupView;

// Which tab is selected, among how many; tells its listener of every change.
class ProxiesTabController {
public:
    ProxiesTabController(int length, int index) : _length(length), _index(index) {}

    int length() const { return _length; }
    int index() const { return _index; }
    void setListener(std::function<void()> listener) { _listener = std::move(listener); }
    void animateTo(int index);

private:
    int _length;
    int _index;
    std::function<void()> _listener;
};

// The tab bar: tabs from the start, scrolled sideways by the wheel, no divider, no hover layer.
class ProxiesTabBar final : public QWidget {
    Q_OBJECT
public:
    explicit ProxiesTabBar(QWidget* parent = nullptr);

    void setTabs(QList<QString> names, int current);
    void setCurrent(int index);
    const QList<QString>& names() const { return _names; }
    int current() const { return _current; }
    // In this widget's coordinates, after scrolling.
    QRectF tabRect(int index) const;
    int scrollOffset() const { return int(_offset); }
    double maxScrollExtent() const;
    void scrollTo(double offset);
    QSize sizeHint() const override;

signals:
    void tabPressed(int index);
    void overflowChanged(bool overflow);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void ensureVisible(int index);

    QList<QString> _names;
    QList<double> _widths;
    int _current = 0;
    double _offset = 0;
    bool _overflow = false;
    bool _followsTheme = false;
};

class ProxiesTabView final : public QWidget {
    Q_OBJECT
public:
    explicit ProxiesTabView(QWidget* parent = nullptr);
    ~ProxiesTabView() override;

    // Tests the current group's shown members; the page need not have been built.
    QCoro::Task<> delayTestCurrentGroup();
    // Builds the current group's page when needed and scrolls it to its selected member.
    void scrollToGroupSelected();

    // The key of a group's scroll position under a profile.
    static QString pageStorageKey(std::optional<qint64> profileId, const QString& groupName);

    ProxiesTabBar* tabBar() const { return _tabBar; }
    const ProxiesTabController* controller() const { return _controller.get(); }
    // How many controllers this frame made so far.
    int controllersMade() const { return _controllersMade; }
    bool isOverflow() const { return _overflow; }
    IconButton* moreButton() const { return _more; }
    NullStatus* emptyView() const { return _empty; }
    // The page of the group, when built.
    ProxyGroupView* pageOf(const QString& groupName) const;
    ProxyGroupView* currentPage() const;
    // Opens the "Proxy group" sheet.
    void showMoreMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followTheme();
    void _updateTabController(int length, int index);
    void _destroyTabController();
    void _tabControllerListener(std::optional<int> index = std::nullopt);
    void build();
    void showPage(int index, bool animate);
    ProxyGroupView* ensurePage(int index);
    void placePages();
    void placeMore();

    QWidget* _header;
    ProxiesTabBar* _tabBar;
    QWidget* _moreBox;
    IconButton* _more;
    QWidget* _pagesArea;
    NullStatus* _empty;
    std::unique_ptr<ProxiesTabController> _controller;
    int _controllersMade = 0;
    bool _overflow = false;
    QHash<QString, QPointer<ProxyGroupView>> _pages;
    QPointer<ProxyGroupView> _shown;
    QPointer<ProxyGroupView> _leaving;
    int _slideDirection = 1;
    AnimationController* _slide;
    bool _followsTheme = false;
};

}  // namespace ostrune

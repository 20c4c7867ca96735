#pragma once

#include <QColor>
#include <memory>

#include "enum/enum.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

template <typename T>
class RadioGroup;
template <typename T>
class CommonTabBar;
class ListItem;

// The outbound mode as three radio rows.
class OutboundMode final : public DashboardCard {
    Q_OBJECT
public:
    explicit OutboundMode(QWidget* parent = nullptr);
    ~OutboundMode() override;

    // Hands the choice to the set-up action without waiting; once it has finished, the rows show
    // the stored mode again (a refused change stores nothing).
    static void _handleChangeMode(Mode mode, QWidget* shownBy);
    // The mode's text, or its name when there is none.
    static QString modeText(Mode mode, const QObject* context);

    RadioGroup<Mode>& group() const { return *_group; }
    const QList<ListItem*>& rows() const { return _rows; }
    // Shows the stored mode.
    void showStored();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<RadioGroup<Mode>> _group;
    QList<ListItem*> _rows;
};

// The outbound mode as a sliding three-part switch whose colour tells the mode.
class OutboundModeV2 final : public DashboardCard {
    Q_OBJECT
public:
    explicit OutboundModeV2(QWidget* parent = nullptr);

    // The thumb's colour of a mode.
    QColor thumbColor(Mode mode) const;
    // The selected label's colour of a mode.
    QColor _getTextColor(Mode mode) const;

    CommonTabBar<Mode>* tabBar() const { return _tabBar; }
    QWidget* segmentBox() const { return _segmentBox; }
    QWidget* strip() const { return _strip; }
    void showStored();

protected:
    void restyle() override;

private:
    CommonTabBar<Mode>* _tabBar;
    QWidget* _segmentBox;
    QWidget* _strip;
    Mode _mode = Mode::rule;
};

}  // namespace ostrune

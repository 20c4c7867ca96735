#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/date_time_extension.h"
#include "models/tracker_info.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace ostrune {

class AppLocalizations;
class CommonChip;

// The "… ago" texts of the interface's language.
DateTimeExtension::AgoText agoText(const AppLocalizations& texts);

// One connection or request in a list: its title, a line with age, process and traffic, and a
// strip of its chains as chips that hand their name on. A press elsewhere opens the details.
class TrackerInfoItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 8;
    static constexpr int kSourceGap = 6;
    static constexpr int kChainsGap = 8;
    static constexpr int kChipSpacing = 6;
    static constexpr int kTrailingGap = 8;
    // Longer titles are cut: a host is outside input.
    static constexpr qsizetype kMaxTitle = 500;

    TrackerInfoItem(TrackerInfo trackerInfo, std::function<void(const QString&)> onClickKeyword,
                    QWidget* trailing, QString detailTitle, QWidget* parent = nullptr);

    const TrackerInfo& trackerInfo() const { return _trackerInfo; }
    // Shows another entry, or a newer form of this one, in the same widget.
    void setTrackerInfo(TrackerInfo trackerInfo);
    QString detailTitle() const { return _detailTitle; }
    QLabel* titleLabel() const { return _title; }
    // The source line in full, before any cut.
    QString sourceText() const { return _sourceText; }
    QList<CommonChip*> chips() const { return _chips; }
    QScrollArea* chainStrip() const { return _strip; }
    QWidget* trailing() const { return _trailing; }
    // The control at the end of the chain line, taken over; null removes it.
    void setTrailing(QWidget* trailing);

    // "<age> · [<process> · ]<up> ↑ <down> ↓"
    static QString _getSourceText(const TrackerInfo& info, const AppLocalizations& texts);

    // Opens the details as a side sheet, or as a page in the narrow view.
    void openDetail();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    // Puts the entry's texts in the labels and, with chains, makes its chips again.
    void showEntry(bool chains);

    TrackerInfo _trackerInfo;
    std::function<void(const QString&)> _onClickKeyword;
    QString _detailTitle;
    QString _sourceText;
    QLabel* _title;
    QLabel* _source;
    QScrollArea* _strip;
    QWidget* _chipsHost = nullptr;
    QHBoxLayout* _chainLine = nullptr;
    QList<CommonChip*> _chips;
    QPointer<QWidget> _trailing;
    int _stripHeight = 0;
};

}  // namespace ostrune

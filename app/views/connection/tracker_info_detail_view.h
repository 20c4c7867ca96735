#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>
#include <utility>

#include "models/tracker_info.h"

namespace ostrune {

class AppLocalizations;

// Every field of one connection or request as label and value, each selectable as plain text;
// the chains last, as chips aligned to the end.
class TrackerInfoDetailView final : public QScrollArea {
    Q_OBJECT
public:
    explicit TrackerInfoDetailView(TrackerInfo trackerInfo, QWidget* parent = nullptr);

    const TrackerInfo& trackerInfo() const { return _trackerInfo; }

    // The process name with "(<uid>)" when uid is not 0; not trimmed.
    static QString _getProcessText(const TrackerInfo& info);
    // The rule with "(<payload>)" when the payload is not empty.
    static QString _getRuleText(const TrackerInfo& info);
    // "<ip>:<port>", the ip alone without a port, empty without an ip.
    static QString _getSourceText(const TrackerInfo& info);
    static QString _getDestinationText(const TrackerInfo& info);
    // The label and value rows in order, the chains row's value left empty.
    static QList<std::pair<QString, QString>> rows(const TrackerInfo& info,
                                                   const AppLocalizations& texts);

private:
    QWidget* _buildItem(const QString& label, const QString& value);
    QWidget* _buildChains(const QString& label);

    TrackerInfo _trackerInfo;
};

}  // namespace ostrune

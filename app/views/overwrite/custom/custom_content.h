#pragma once

#include <QPointer>
#include <QWidget>

#include "common/async.h"

class QLabel;

namespace ostrune {

class MaterialButton;

namespace rx {
class Container;
}

// The custom overwrite of a profile: how many custom groups and rules it has, the ways to their
// lists, and the offer to fill both from the profile's own configuration.
class CustomContent final : public QWidget {
    Q_OBJECT
public:
    explicit CustomContent(qint64 profileId, QWidget* parent = nullptr);

    qint64 profileId() const { return _profileId; }
    // -1 while a count has not arrived.
    qint64 groupsCount() const { return _groupsCount; }
    qint64 rulesCount() const { return _rulesCount; }
    QWidget* groupsRow() const { return _groupsRow; }
    QWidget* rulesRow() const { return _rulesRow; }
    QLabel* groupsBadge() const { return _groupsBadge; }
    QLabel* rulesBadge() const { return _rulesBadge; }
    // Shown only while the configuration has something to fill an empty table with.
    QWidget* banner() const { return _banner; }
    MaterialButton* quickFillButton() const { return _quickFill; }

    QCoro::Task<> _handleQuickFill();

private:
    void refresh();

    rx::Container& _container;
    qint64 _profileId;
    qint64 _groupsCount = -1;
    qint64 _rulesCount = -1;
    QWidget* _groupsRow;
    QWidget* _rulesRow;
    QLabel* _groupsBadge;
    QLabel* _rulesBadge;
    QWidget* _banner;
    MaterialButton* _quickFill;
};

}  // namespace ostrune

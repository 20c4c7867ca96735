#pragma once

// The smart diagnosis of one beginner mode: its node and country, the engine's advice, and the
// same-country candidates to test or switch to.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "widgets/navigation/pop_result.h"

class QVBoxLayout;

namespace ostrune {

namespace rx {
class Binding;
class Container;
}  // namespace rx

class SheetTestButton;
class SmartProxyRecommendationCard;
class TargetCandidateTile;

class SmartProxyDetailsSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 8;

    // context: where the picker opens when a switch needs one and the application has no root
    // navigator.
    SmartProxyDetailsSheet(rx::Container& container, BeginnerHomeMode mode, QWidget* context,
                           QWidget* parent = nullptr);

    SheetTestButton* testButton() const { return _test; }
    SmartProxyRecommendationCard* recommendationCard() const { return _card; }
    const QList<TargetCandidateTile*>& tiles() const { return _tiles; }
    const QList<SmartProxyCandidate>& candidates() const { return _candidates; }
    bool isTesting() const { return _testing; }

    QCoro::Task<> _testCandidates(QList<SmartProxyCandidate> candidates);
    QCoro::Task<> switchCandidate(SmartProxyCandidate candidate);

private:
    void scheduleRefresh();
    void refresh();
    void endTesting();

    rx::Container& _container;
    BeginnerHomeMode _mode;
    QPointer<QWidget> _context;
    bool _testing = false;
    bool _refreshPending = false;
    std::optional<QString> _watchedCode;
    bool _watchingCandidates = false;
    QPointer<rx::Binding> _candidatesBinding;
    QList<SmartProxyCandidate> _candidates;
    QWidget* _summary;
    QVBoxLayout* _summaryColumn;
    SmartProxyRecommendationCard* _card;
    SheetTestButton* _test;
    QWidget* _rows;
    QVBoxLayout* _rowsColumn;
    QList<TargetCandidateTile*> _tiles;
};

// The diagnosis sheet of the mode over context, at most 520 wide.
QCoro::Task<> showSmartProxyDetails(QWidget* context, BeginnerHomeMode mode);

}  // namespace ostrune

#pragma once

// One provider of the providers sheet: its name, when it was last updated and how many
// entries it holds, its subscription usage, and the upload and sync chips.

#include <QCoro/QCoroTask>
#include <QWidget>

#include "models/external_provider.h"

class QLabel;

namespace ostrune {

class CommonChip;
class CircularProgress;
class FlowLayout;

class ProviderItem final : public QWidget {
    Q_OBJECT
public:
    explicit ProviderItem(ExternalProvider provider, QWidget* parent = nullptr);

    const ExternalProvider& provider() const { return _provider; }
    QLabel* title() const { return _title; }
    // Null when the provider was never updated.
    QLabel* desc() const { return _desc; }
    CommonChip* uploadChip() const { return _upload; }
    // Null for providers not fetched over HTTP, and while an update runs.
    CommonChip* syncChip() const { return _sync; }
    CircularProgress* progress() const { return _progress; }

    // The age of the last update and, when it holds any, the number of entries.
    static QString _buildProviderDesc(const ExternalProvider& provider);
    QCoro::Task<> _handleUpdateProvider();
    QCoro::Task<> _handleSideLoadProvider();

private:
    void showUpdating(bool updating);

    ExternalProvider _provider;
    QLabel* _title;
    QLabel* _desc = nullptr;
    FlowLayout* _chips;
    CommonChip* _upload;
    CommonChip* _sync = nullptr;
    CircularProgress* _progress = nullptr;
};

// Replaces the provider's content with a file the user picks: checked, handed to the core, and
// written to the provider's file only once the core took it.
QCoro::Task<> sideLoadProvider(ExternalProvider provider);
// Updates every provider at once and lists the failures in one dialog.
QCoro::Task<> updateAllProviders();

}  // namespace ostrune

#pragma once

// The providers sheet: the proxy providers, then the rule providers, of the configuration the
// core has loaded, with an action that updates them all.

#include <QCoro/QCoroTask>
#include <QScrollArea>

class QVBoxLayout;

namespace ostrune {

class ProviderItem;

class ProvidersView final : public QScrollArea {
    Q_OBJECT
public:
    explicit ProvidersView(QWidget* parent = nullptr);

    QList<ProviderItem*> items() const;

    static QCoro::Task<> _updateProviders();

private:
    void rebuild();

    QWidget* _content;
    QVBoxLayout* _column;
};

// The sheet's frame titled "Providers" with the update-all action around the view.
QWidget* buildProvidersView();

}  // namespace ostrune

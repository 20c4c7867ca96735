#pragma once

#include <QList>
#include <QMarginsF>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace ostrune {

// The header of a section: the title (label-large, weight 600, on-surface-variant at 80 %) with
// an optional subtitle (body-small, outline) below it on the left, the actions on the right.
class ListHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideGap = 36;

    // padding none: listHeaderPadding().
    ListHeader(QString title, std::optional<QString> subtitle = {}, QList<QWidget*> actions = {},
               std::optional<QMarginsF> padding = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    QLabel* subtitleLabel() const { return _subtitle; }
    QMarginsF padding() const { return _padding; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    QLabel* _title;
    QLabel* _subtitle = nullptr;
    QMarginsF _padding;
    bool _listening = false;
};

}  // namespace ostrune

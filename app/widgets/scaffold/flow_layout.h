#pragma once

#include <QLayout>
#include <QList>

namespace ostrune {

// Lays its items out in rows, left to right in their own sizes, starting a new row where the
// next one would not fit; the height follows the width.
class FlowLayout final : public QLayout {
public:
    FlowLayout(int spacing, int runSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int runSpacing() const { return _runSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (when apply) and gives the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _runSpacing;
};

}  // namespace ostrune

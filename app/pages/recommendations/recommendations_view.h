#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/beginner_home_props.h"

class QScrollArea;
class QVBoxLayout;

namespace ostrune {

struct AppTheme;
class CommonScaffoldState;
class IconButton;

namespace rx {
class Container;
}

// Removes the entry at index from the stored recommendations and says so; a position that is
// gone changes nothing.
void _removeRecommendation(rx::Container& container, int index);

// The recommended subscription providers: open, add, edit and delete entries of the list the
// beginner home settings hold.
class RecommendationsView final : public QWidget {
    Q_OBJECT
public:
    explicit RecommendationsView(QWidget* parent = nullptr);

    CommonScaffoldState* scaffold() const { return _scaffold; }
    IconButton* addButton() const { return _addButton; }
    // One card per entry, in stored order.
    QList<QWidget*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setItems(QList<RecommendationItem> items);
    void buildRows();
    QWidget* buildRow(int index, const RecommendationItem& item);

    QList<RecommendationItem> _items;
    CommonScaffoldState* _scaffold;
    IconButton* _addButton;
    QScrollArea* _scroll;
    QWidget* _content;
    QVBoxLayout* _column;
    QList<QPointer<QWidget>> _rows;
    bool _followsTheme = false;
    bool _built = false;
    // The theme the rows were built under.
    const AppTheme* _builtUnder = nullptr;
};

}  // namespace ostrune

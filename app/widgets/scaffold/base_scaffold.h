#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ostrune {

class CommonScaffoldState;

// A page with only a title, actions and a body: no loading, search, keywords or floating
// button.
struct BaseScaffold {
    QString title;
    QList<QWidget*> actions;
    QWidget* body = nullptr;

    CommonScaffoldState* build(QWidget* parent = nullptr) const;
};

}  // namespace ostrune

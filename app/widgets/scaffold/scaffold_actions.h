#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

// Puts actions in the scaffold's bar in place of shown. The bar hands the replaced actions back
// to their page, so they are hidden and deleted here; shown then holds the new ones.
inline void replaceScaffoldActions(CommonScaffoldState* scaffold, const QList<QWidget*>& actions,
                                   QList<QPointer<QWidget>>& shown) {
    CommonScaffold view = scaffold->view();
    view.actions = actions;
    scaffold->rebuild(view);
    for (const QPointer<QWidget>& old : shown) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    shown.clear();
    for (QWidget* action : actions)
        shown.append(action);
}

}  // namespace ostrune

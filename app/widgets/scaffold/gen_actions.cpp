/*
 * Interleaves a bar's action widgets with fixed-width spacers: three actions give 3 + 2 + 1 = 6
 * widgets, and an empty list still gives the closing spacer.
 */
#include "widgets/scaffold/gen_actions.h"

#include <QWidget>

namespace ostrune {

namespace {

QWidget* actionGapBox(int width) {
    auto* box = new QWidget;
    box->setFixedSize(width, 0);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

}  // namespace

QList<QWidget*> genActions(const QList<QWidget*>& actions, int gap) {
    QList<QWidget*> out;
    out.reserve(actions.size() * 2 + 1);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (i > 0)
            out.append(actionGapBox(gap));
        out.append(actions[i]);
    }
    out.append(actionGapBox(8));
    return out;
}

}  // namespace ostrune

/*
 * Holds a keep-alive flag for a wrapped child and announces changes to it by signal.
 */
#include "widgets/common/keep_scope.h"

#include <QVBoxLayout>

namespace ostrune {

KeepScope::KeepScope(QWidget* child, bool keep, QWidget* parent) : QWidget(parent), _keep(keep) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void KeepScope::setKeep(bool keep) {
    if (keep == _keep)
        return;
    _keep = keep;
    emit keepAliveChanged(keep);
}

// A KeepScope passed in answers for itself alone. For another widget, one asking scope at any
// depth below it is enough, and having none gives false.
bool KeepScope::keepsAlive(const QWidget* widget) {
    if (auto* scope = qobject_cast<const KeepScope*>(widget))
        return scope->wantKeepAlive();
    const auto scopes = widget->findChildren<KeepScope*>();
    return std::any_of(scopes.begin(), scopes.end(),
                       [](const KeepScope* s) { return s->wantKeepAlive(); });
}

}  // namespace ostrune

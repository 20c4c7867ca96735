/*
 * Filters the application's events for file-open events and puts their URLs on the stream that
 * links() returns.
 */
#include "platform/ui/qt_link_source.h"

#include <QCoreApplication>
#include <QFileOpenEvent>

namespace ostrune {

QtLinkSource::QtLinkSource() {
    // The application object must already exist here.
    QCoreApplication::instance()->installEventFilter(this);
}

QtLinkSource::~QtLinkSource() {
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool QtLinkSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (url.isValid() && !url.isEmpty())
            _links.add(url);
    }
    // The event is not consumed; Qt goes on delivering it.
    return QObject::eventFilter(watched, event);
}

}  // namespace ostrune

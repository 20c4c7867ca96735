#pragma once

#include <QObject>

#include "platform/link_manager.h"

namespace ostrune {

// The links macOS hands to the application as file-open events (the way a registered URL
// scheme arrives). Watches every event of the application while it lives; on Linux none comes.
class QtLinkSource final : public QObject, public LinkSource {
public:
    QtLinkSource();
    ~QtLinkSource() override;

    rx::Stream<QUrl> links() override { return _links.stream(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    rx::StreamController<QUrl> _links;
};

}  // namespace ostrune

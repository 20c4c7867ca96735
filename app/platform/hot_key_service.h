#pragma once

#include <QSet>
#include <QString>
#include <functional>

#include "enum/enum.h"

namespace ostrune {

// System-wide key combinations that work while the window is hidden or in the background.
class HotKeyService {
public:
    using KeyDownHandler = std::function<void(const QString& id)>;
    virtual ~HotKeyService() = default;
    // False when the platform refuses the combination; the others stay in force.
    virtual bool registerHotKey(const QString& id, qint64 hidUsage,
                                const QSet<KeyboardModifier>& modifiers) = 0;
    virtual void unregisterAll() = 0;
    virtual void setKeyDownHandler(KeyDownHandler handler) = 0;
};

}  // namespace ostrune

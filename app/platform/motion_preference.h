#pragma once

// The system's request to reduce animations, where the desktop has such a setting.

#include <QObject>

namespace ostrune {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MotionPreference() override;

    virtual bool reduceMotion() const = 0;

signals:
    void reduceMotionChanged(bool reduce);
};

}  // namespace ostrune

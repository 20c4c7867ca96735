#pragma once

#include "manager/manager_frame.h"

namespace ostrune {

// The outermost manager: shows its child.
class AppEnvManager final : public ManagerFrame {
    Q_OBJECT
public:
    explicit AppEnvManager(QWidget* child, QWidget* parent = nullptr);
};

}  // namespace ostrune

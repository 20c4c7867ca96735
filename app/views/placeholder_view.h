#pragma once

#include <QString>

class QWidget;

namespace ostrune {

// A screen that is not built yet: its frame, titled, with an empty body.
QWidget* placeholderView(const QString& title, QWidget* parent);

}  // namespace ostrune

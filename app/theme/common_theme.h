#pragma once

// The interface's state of the current theme build: the text-scale factor in force and the
// colours derived from the scheme, cached for as long as the build lasts.

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

#include "models/brightness.h"

class QWidget;

namespace ostrune {

class Measure;

class CommonTheme {
public:
    // context: the widget whose theme the derived colours come from (none: the default theme).
    CommonTheme(const QWidget* context, double textScaleFactor);

    double textScaleFactor() const { return _textScaleFactor; }
    Brightness brightness() const;

    // The primary container blended 0.3 away from the background's side, cached.
    QColor darken3PrimaryContainer();
    // The secondary container blended 0.2, cached.
    QColor darken2SecondaryContainer();

private:
    QPointer<const QWidget> _context;
    double _textScaleFactor;
    QHash<QString, QColor> _colors;
};

// The ones the theme manager made last; before its first build, factor 1 and the default theme.
CommonTheme& currentCommonTheme();
void setCurrentCommonTheme(std::shared_ptr<CommonTheme> theme);
Measure& currentMeasure();
void setCurrentMeasure(std::shared_ptr<Measure> measure);

}  // namespace ostrune

/*
 * Holds the current CommonTheme and Measure for the process and derives blended container colours
 * from the theme of a widget. Each of the two sits in a function-local static slot that a setter
 * replaces and a getter fills with a factor 1 default when it is empty.
 */
#include "theme/common_theme.h"

#include <QWidget>

#include "common/collection_ext.h"
#include "theme/app_theme.h"
#include "theme/measure.h"

namespace ostrune {

namespace {

std::shared_ptr<CommonTheme>& commonThemeSlot() {
    static std::shared_ptr<CommonTheme> theme;
    return theme;
}

std::shared_ptr<Measure>& measureSlot() {
    static std::shared_ptr<Measure> measure;
    return measure;
}

}  // namespace

CommonTheme::CommonTheme(const QWidget* context, double textScaleFactor)
    : _context(context), _textScaleFactor(textScaleFactor) {}

Brightness CommonTheme::brightness() const {
    return AppTheme::of(_context).brightness;
}

// The key must be unique within _colors. A cached colour does not follow a later theme change;
// that takes a new CommonTheme.
QColor CommonTheme::darken3PrimaryContainer() {
    return MapExt::updateCacheValue(_colors, QStringLiteral("darken3PrimaryContainer"), [&] {
        const AppTheme& theme = AppTheme::of(_context);
        return ColorExtension::blendDarken(theme.colorScheme.color(&ColorRoles::primaryContainer),
                                           theme.brightness, 0.3);
    });
}

QColor CommonTheme::darken2SecondaryContainer() {
    return MapExt::updateCacheValue(_colors, QStringLiteral("darken2SecondaryContainer"), [&] {
        const AppTheme& theme = AppTheme::of(_context);
        return ColorExtension::blendDarken(theme.colorScheme.color(&ColorRoles::secondaryContainer),
                                           theme.brightness, 0.2);
    });
}

// The reference is to the object in the slot, which setCurrentCommonTheme may release, so fetch it
// again rather than keep it. Setting a null pointer brings the default back at the next call.
CommonTheme& currentCommonTheme() {
    auto& slot = commonThemeSlot();
    if (!slot)
        slot = std::make_shared<CommonTheme>(nullptr, 1.0);
    return *slot;
}

void setCurrentCommonTheme(std::shared_ptr<CommonTheme> theme) {
    commonThemeSlot() = std::move(theme);
}

Measure& currentMeasure() {
    auto& slot = measureSlot();
    if (!slot)
        slot = std::make_shared<Measure>(Measure::of(1.0));
    return *slot;
}

void setCurrentMeasure(std::shared_ptr<Measure> measure) {
    measureSlot() = std::move(measure);
}

}  // namespace ostrune

#pragma once

#include <QList>
#include <optional>

#include "l10n/locale.h"

namespace ostrune {

// The interface's standard resolution of preferred locales against supported ones. For each
// preferred locale in order: an exact match, then language and script, then language and
// country, then the language alone; failing all of them, the first supported locale whose
// country matched, otherwise the first supported locale.
Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported);

// The language is chosen twice. At start-up, before the interface exists, the locale of the
// setting (or, with none set, the system's primary locale) is loaded as it is, so a locale
// without a catalogue shows the English texts for now.
Locale startupLocale(const std::optional<Locale>& setting, const Locale& systemLocale);

// The interface then resolves the setting (or, with none set, the system's preferred locales)
// against the supported locales and loads the result, which decides the language from then on.
Locale interfaceLocale(const std::optional<Locale>& setting, const QList<Locale>& systemLocales);

}  // namespace ostrune

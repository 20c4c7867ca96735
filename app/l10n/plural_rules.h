#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace ostrune {

// The CLDR plural categories.
enum class PluralCategory { zero, one, two, few, many, other };

std::optional<PluralCategory> pluralCategoryFromName(const QString& name);
QString pluralCategoryName(PluralCategory category);

// The CLDR category of a whole count in a language. English and Russian follow their rules;
// Japanese and Chinese have only "other"; any other language is treated like English.
PluralCategory pluralCategoryOf(const QString& languageCode, qint64 count);

}  // namespace ostrune

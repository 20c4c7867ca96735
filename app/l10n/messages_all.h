#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "l10n/message_lookup.h"

namespace ostrune {

// The catalogue registry and the lookup of texts by key. Its state (the current locale name and
// the catalogues registered so far) belongs to the thread that sets it: the interface thread.
// Any other thread starts with none of it and gets the English texts.

// Returns the catalogue compiled in under exactly this locale name, or none.
using CatalogueFinder = std::function<std::shared_ptr<const MessageLookup>(const QString&)>;

// The names that can be loaded, in order: "en", "ja", "ru", "zh_CN".
const QStringList& loadableLocaleNames();

// Makes the catalogue of a locale name available: matches the name itself, its canonical form or
// its language part against the loadable names and registers that catalogue under the matched
// name and its canonical form, unless already registered. False when no loadable name matches.
bool initializeMessages(const QString& localeName);
// Reads on the worker pool the catalogue that initializeMessages(localeName) would read; a
// catalogue finder set for tests is left alone.
void prepareMessages(const QString& localeName);

// "en_US" until the first load sets it.
QString currentLocaleName();
void setCurrentLocaleName(const QString& localeName);

// The catalogue for the current locale name (by the name, its canonical form or its language
// part), or null when none is registered for it.
const MessageLookup* currentCatalogue();

// The locale names registered so far, sorted.
QStringList registeredLocaleNames();

// The English catalogue; its texts are the defaults of every accessor. Built once per process.
const MessageLookup* englishMessages();

// The text of a key: the current catalogue's message, or the English one when no catalogue
// applies, the catalogue lacks the key, or its message is of another kind.
QString lookupText(const QString& key);
QString lookupText(const QString& key, const QString& argument);
// English forms without a catalogue are chosen by the English rules: "1 day ago" only for 1.
QString lookupPlural(const QString& key, qint64 count);
// A key built at run time: the current catalogue's fixed text, or the key itself.
QString lookupRuntimeKey(const QString& key);

// The catalogues compiled into the program. Tests may put another finder in place for the
// calling thread; an empty function restores this one.
std::shared_ptr<const MessageLookup> findCompiledCatalogue(const QString& localeName);
void setCatalogueFinder(CatalogueFinder finder);

}  // namespace ostrune

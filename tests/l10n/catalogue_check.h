#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ostrune {
class MessageLookup;
}

namespace ostrune::test {

// Everything that keeps a catalogue file from standing beside the English one, a line each:
// JSON and message structure, keys in ascending order without duplicates, exactly the English
// keys, the same kind of message and argument name per key, the plural forms of the language,
// and placeholders that name the argument. Empty when the catalogue fits.
QStringList catalogueProblems(const QByteArray& json, const QString& localeName,
                              const MessageLookup& english);

}  // namespace ostrune::test

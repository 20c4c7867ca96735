#pragma once

// The fonts the interface asks for by role: emoji, monospace and icons.

#include <QString>
#include <QStringList>

namespace ostrune {

class FontRegistry {
public:
    // Registers every .ttf and .otf file in dir (the application's assets/fonts). Returns the
    // families added; a file that does not load is skipped.
    static QStringList registerFonts(const QString& dir);

    // "Twemoji" once such an asset is registered; else the system's colour emoji font.
    static QString emojiFamily();
    static QString monospaceFamily();
    static QString iconFamily();
};

}  // namespace ostrune

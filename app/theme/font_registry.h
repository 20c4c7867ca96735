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

    // Where fontconfig lists a family both as a compressed web font (woff, woff2) and as a
    // plain TrueType or OpenType file, hides the compressed files from this process, so that
    // text in the family is drawn from the plain one: a compressed face is unpacked whole
    // before its first glyph. Call before any text is laid out. Returns the first plain file
    // (by name), or an empty string when nothing was changed.
    static QString preferPlainFace(const QString& family);
};

}  // namespace ostrune

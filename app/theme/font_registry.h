#pragma once

// The fonts the interface asks for by role: emoji, monospace and icons.

#include <QString>
#include <QStringList>
#include <thread>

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

    // Reads fontconfig's configuration (tens of XML files) on a thread of its own, beside what
    // the caller does next (Qt connecting to the display), then prefers the plain face of
    // plainFaceFamily when one is given. Join the thread before anything else asks fontconfig:
    // Qt's first font then takes the loaded configuration.
    static std::thread loadConfigurationAside(const QString& plainFaceFamily = {});

    // Has Qt list the system's fonts and look up the fonts that stand in for the application
    // font where it lacks the characters of sample, on a thread of its own. Qt keeps both for
    // the process and guards them, so the first text on the interface's thread finds them ready
    // or waits for them. Needs the application object; call after preferPlainFace.
    static std::thread prepareFallbacksAside(const QString& sample);

    // The weight text in families is drawn at when weight is asked: the nearest that an upright
    // face of the first family has. Two weights that draw one face then share one font engine
    // and its glyphs, where Qt would build both. The weight asked where the family lists no
    // weights, where it lies just between two faces, and a bold that only lighter faces would
    // draw (emboldened).
    static int drawnWeight(const QStringList& families, int weight);
};

}  // namespace ostrune

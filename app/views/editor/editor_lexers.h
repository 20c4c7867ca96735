#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <optional>

#include "enum/enum.h"

class QObject;
class QsciLexer;

namespace ostrune {

// One style of a lexer and how it is drawn.
struct EditorStyleColour {
    int style;
    QRgb colour;
    bool italic = false;
};

// The Atom One Light colours of the language's lexer styles; styles not listed draw in the
// default text colour.
const QList<EditorStyleColour>& atomOneLightStyles(Language language);

// The lexer of the first of languages (an editor highlights one language), drawn in font with
// the Atom One Light colours on paper, the default text in text; null without a language.
QsciLexer* makeEditorLexer(const QList<Language>& languages, const QFont& font, QColor paper,
                           QColor text, QObject* parent);

}  // namespace ostrune

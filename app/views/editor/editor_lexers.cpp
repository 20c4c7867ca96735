/*
 * Builds the syntax highlighter of an editor from a palette and one table per language. A table
 * ties style numbers of a QScintilla lexer to palette colours; makeEditorLexer creates the lexer,
 * gives its styles one plain look and lays the table over it. Both functions switch on the
 * language, so a new one needs a case in each as well as a table.
 */
#include "views/editor/editor_lexers.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexeryaml.h>

namespace ostrune {

namespace {

// The Atom One Light palette.
constexpr QRgb kComment = 0xFFA0A1A7;
// The values are 0xAARRGGBB: this one is opaque (FF) with red A6, green 26 and blue A4. The alpha
// byte counts, as fromRgba below keeps it.
constexpr QRgb kKeyword = 0xFFA626A4;
constexpr QRgb kString = 0xFF50A14F;
constexpr QRgb kNumber = 0xFF986801;
constexpr QRgb kLiteral = 0xFF0184BB;
constexpr QRgb kTitle = 0xFF4078F2;
constexpr QRgb kBuiltIn = 0xFFC18401;
constexpr QRgb kName = 0xFFE45649;

}  // namespace

const QList<EditorStyleColour>& atomOneLightStyles(Language language) {
    // The tables are local statics, built once on the first call, so the returned reference stays
    // valid afterwards. Identifier takes the number colour here, as Property does in the JSON
    // table.
    static const QList<EditorStyleColour> yaml = {
        {QsciLexerYAML::Comment, kComment, true},  {QsciLexerYAML::Identifier, kNumber},
        {QsciLexerYAML::Keyword, kLiteral},        {QsciLexerYAML::Number, kNumber},
        {QsciLexerYAML::Reference, kTitle},        {QsciLexerYAML::DocumentDelimiter, kTitle},
        {QsciLexerYAML::TextBlockMarker, kString}, {QsciLexerYAML::SyntaxErrorMarker, kName},
    };
    static const QList<EditorStyleColour> javaScript = {
        {QsciLexerJavaScript::Comment, kComment, true},
        {QsciLexerJavaScript::CommentLine, kComment, true},
        {QsciLexerJavaScript::CommentDoc, kComment, true},
        {QsciLexerJavaScript::CommentLineDoc, kComment, true},
        {QsciLexerJavaScript::CommentDocKeyword, kKeyword, true},
        {QsciLexerJavaScript::Number, kNumber},
        {QsciLexerJavaScript::Keyword, kKeyword},
        {QsciLexerJavaScript::DoubleQuotedString, kString},
        {QsciLexerJavaScript::SingleQuotedString, kString},
        {QsciLexerJavaScript::UnclosedString, kString},
        {QsciLexerJavaScript::RawString, kString},
        {QsciLexerJavaScript::Regex, kString},
        {QsciLexerJavaScript::KeywordSet2, kBuiltIn},
        {QsciLexerJavaScript::GlobalClass, kBuiltIn},
        {QsciLexerJavaScript::EscapeSequence, kLiteral},
    };
    static const QList<EditorStyleColour> json = {
        {QsciLexerJSON::Number, kNumber},
        {QsciLexerJSON::String, kString},
        {QsciLexerJSON::UnclosedString, kString},
        {QsciLexerJSON::Property, kNumber},
        {QsciLexerJSON::EscapeSequence, kLiteral},
        {QsciLexerJSON::CommentLine, kComment, true},
        {QsciLexerJSON::CommentBlock, kComment, true},
        {QsciLexerJSON::IRI, kTitle},
        {QsciLexerJSON::IRICompact, kTitle},
        {QsciLexerJSON::Keyword, kLiteral},
        {QsciLexerJSON::KeywordLD, kKeyword},
        {QsciLexerJSON::Error, kName},
    };
    switch (language) {
        case Language::yaml:
            return yaml;
        case Language::javaScript:
            return javaScript;
        case Language::json:
            return json;
    }
    // Reached only by a value outside the cases above; a reference has to be returned, so the YAML
    // table serves.
    return yaml;
}

QsciLexer* makeEditorLexer(const QList<Language>& languages, const QFont& font, QColor paper,
                           QColor text, QObject* parent) {
    if (languages.isEmpty())
        return nullptr;
    const Language language = languages.front();
    // Stays null for a value without a case, which then gives no lexer, just as an empty list
    // does.
    QsciLexer* lexer = nullptr;
    switch (language) {
        case Language::yaml:
            lexer = new QsciLexerYAML(parent);
            break;
        case Language::javaScript:
            lexer = new QsciLexerJavaScript(parent);
            break;
        case Language::json:
            lexer = new QsciLexerJSON(parent);
            break;
    }
    if (!lexer)
        return nullptr;
    // Every style first in the plain look, then the table's colours over it.
    lexer->setDefaultFont(font);
    lexer->setDefaultPaper(paper);
    lexer->setDefaultColor(text);
    // Style -1 addresses all styles of the lexer, so these three calls have to precede the table;
    // after it they would wipe out its colours and italics.
    lexer->setFont(font, -1);
    lexer->setPaper(paper, -1);
    lexer->setColor(text, -1);
    for (const EditorStyleColour& entry : atomOneLightStyles(language)) {
        lexer->setColor(QColor::fromRgba(entry.colour), entry.style);
        if (entry.italic) {
            // A copy of the base font keeps its family and size, so an italic style differs in
            // slant alone.
            QFont italic = font;
            italic.setItalic(true);
            lexer->setFont(italic, entry.style);
        }
    }
    return lexer;
}

}  // namespace ostrune

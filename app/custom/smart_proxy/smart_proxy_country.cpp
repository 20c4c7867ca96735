#include "custom/smart_proxy/smart_proxy_country.h"

#include <QStringView>
#include <QVarLengthArray>
#include <array>
#include <initializer_list>
#include <vector>

namespace ostrune {

namespace {

struct CountryRow {
    const char16_t* code;
    std::initializer_list<const char16_t*> keywords;
};

// In order: the first row with a match decides ("日本 美国 中转" is JP).
const std::array<CountryRow, 9> kCountries{{
    {u"HK", {u"HK", u"香港", u"HONG KONG"}},
    {u"JP", {u"JP", u"日本", u"JAPAN", u"TOKYO", u"OSAKA"}},
    {u"SG", {u"SG", u"新加坡", u"SINGAPORE"}},
    {u"US", {u"US", u"美国", u"UNITED STATES", u"USA", u"LOS ANGELES"}},
    {u"TW", {u"TW", u"台湾", u"TAIWAN"}},
    {u"KR", {u"KR", u"韩国", u"KOREA", u"SEOUL"}},
    {u"GB", {u"GB", u"UK", u"英国", u"UNITED KINGDOM", u"LONDON"}},
    {u"DE", {u"DE", u"德国", u"GERMANY"}},
    {u"FR", {u"FR", u"法国", u"FRANCE"}},
}};

bool isUpperLatin(char16_t u) {
    return u >= u'A' && u <= u'Z';
}

bool isTokenChar(char16_t u) {
    return isUpperLatin(u) || (u >= u'0' && u <= u'9');
}

// How a keyword matches: a two-letter code as a whole token, a Latin word where a token
// begins (not inside a word: "BUSAN" holds "USA"), anything else (Chinese) anywhere.
enum class Match { token, tokenStart, anywhere };

struct Keyword {
    QStringView text;
    Match match;
    qsizetype row;
};

// The table in matching order with each keyword's kind, worked out once.
const std::vector<Keyword>& keywords() {
    static const std::vector<Keyword> table = [] {
        std::vector<Keyword> out;
        for (qsizetype row = 0; row < qsizetype(kCountries.size()); ++row) {
            for (const char16_t* word : kCountries[std::size_t(row)].keywords) {
                const QStringView text(word);
                bool latin = true;
                for (QChar c : text)
                    latin = latin && (isUpperLatin(c.unicode()) || c == u' ');
                const Match match = !latin             ? Match::anywhere
                                    : text.size() == 2 ? Match::token
                                                       : Match::tokenStart;
                out.push_back({text, match, row});
            }
        }
        return out;
    }();
    return table;
}

// The runs of A-Z and 0-9 of an upper-cased text, as views into it.
class Tokens {
public:
    explicit Tokens(QStringView text) : _text(text) {
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            while (i < n && !isTokenChar(text[i].unicode()))
                ++i;
            const qsizetype start = i;
            while (i < n && isTokenChar(text[i].unicode()))
                ++i;
            if (i > start)
                _tokens.append(text.mid(start, i - start));
        }
    }

    bool matches(const Keyword& keyword) const {
        for (QStringView token : _tokens) {
            if (keyword.match == Match::token) {
                if (token == keyword.text)
                    return true;
            } else if (_text.mid(token.data() - _text.data()).startsWith(keyword.text)) {
                // The keyword may run on past the token ("HONG KONG"), as the text does.
                return true;
            }
        }
        return false;
    }

private:
    QStringView _text;
    QVarLengthArray<QStringView, 8> _tokens;
};

}  // namespace

std::optional<QString> inferSmartProxyCountryCode(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QString upper = text.toUpper();
    const QStringView view(upper);
    bool onlyAscii = true;
    for (QChar c : view)
        onlyAscii = onlyAscii && c.unicode() < 0x80;
    const Tokens tokens(view);
    for (const Keyword& keyword : keywords()) {
        const bool found = keyword.match == Match::anywhere
                               ? !onlyAscii && view.contains(keyword.text)
                               : tokens.matches(keyword);
        if (found)
            return QString::fromUtf16(kCountries[std::size_t(keyword.row)].code);
    }
    return std::nullopt;
}

}  // namespace ostrune

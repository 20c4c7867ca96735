#include "custom/smart_proxy/smart_proxy_country.h"

#include <QStringView>
#include <QVarLengthArray>
#include <array>
#include <initializer_list>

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

bool isTokenChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isLatinKeyword(QStringView keyword) {
    for (QChar c : keyword) {
        const char16_t u = c.unicode();
        if (!(u >= u'A' && u <= u'Z') && u != u' ')
            return false;
    }
    return true;
}

// The runs of A-Z and 0-9 of an upper-cased text, as views into it. Node names have a few
// tokens; longer texts spill to the heap.
class Tokens {
public:
    explicit Tokens(QStringView text) {
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            while (i < n && !isTokenChar(text[i]))
                ++i;
            const qsizetype start = i;
            while (i < n && isTokenChar(text[i]))
                ++i;
            if (i > start)
                _tokens.append(text.mid(start, i - start));
        }
    }

    bool hasToken(QStringView keyword) const {
        for (QStringView token : _tokens) {
            if (token == keyword)
                return true;
        }
        return false;
    }

    // Whether some token begins the keyword; the keyword may run on past that token
    // ("HONG KONG"), as the text continues.
    bool startsAtToken(QStringView text, QStringView keyword) const {
        for (QStringView token : _tokens) {
            const qsizetype at = token.data() - text.data();
            if (text.mid(at).startsWith(keyword))
                return true;
        }
        return false;
    }

private:
    QVarLengthArray<QStringView, 8> _tokens;
};

}  // namespace

std::optional<QString> inferSmartProxyCountryCode(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QString upper = text.toUpper();
    const QStringView view(upper);
    const Tokens tokens(view);
    for (const CountryRow& row : kCountries) {
        for (const char16_t* word : row.keywords) {
            const QStringView keyword(word);
            bool found = false;
            if (keyword.size() == 2 && isLatinKeyword(keyword)) {
                found = tokens.hasToken(keyword);
            } else if (isLatinKeyword(keyword)) {
                // Not inside a word: "BUSAN" holds "USA", "JERUSALEM" too.
                found = tokens.startsAtToken(view, keyword);
            } else {
                found = view.contains(keyword);
            }
            if (found)
                return QString::fromUtf16(row.code);
        }
    }
    return std::nullopt;
}

}  // namespace ostrune

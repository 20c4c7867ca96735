#include "vessix/frame_kind.h"

#include <cstring>
#include <optional>

namespace ostrune {

namespace {

constexpr size_t kMaxSheddableBytes = 64 * 1024;

// Walks the top level of one JSON object; values it does not need are skipped, nested or not.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    void blanks() {
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r'))
            ++_p;
    }

    bool take(char c) {
        blanks();
        if (_p < _end && *_p == c) {
            ++_p;
            return true;
        }
        return false;
    }

    bool at(char c) {
        blanks();
        return _p < _end && *_p == c;
    }

    // A string's raw content, escapes left as they are.
    std::optional<std::string_view> string() {
        if (!take('"'))
            return std::nullopt;
        const char* start = _p;
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(_p, '"', size_t(_end - _p)));
            if (!quote) {
                _p = _end;
                return std::nullopt;
            }
            // Escaped when an odd number of backslashes stands before it.
            size_t slashes = 0;
            for (const char* b = quote; b > start && b[-1] == '\\'; --b)
                ++slashes;
            _p = quote + 1;
            if (slashes % 2 == 0)
                return std::string_view(start, size_t(quote - start));
        }
    }

    bool skipValue() {
        blanks();
        if (_p >= _end)
            return false;
        if (*_p == '"')
            return string().has_value();
        if (*_p != '{' && *_p != '[') {
            while (_p < _end && *_p != ',' && *_p != '}' && *_p != ']')
                ++_p;
            return true;
        }
        long depth = 0;
        while (_p < _end) {
            const char c = *_p;
            if (c == '"') {
                if (!string())
                    return false;
                continue;
            }
            ++_p;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    enum class Read { skipped, taken, damaged };

    // Calls onKey(key) for each member: it reads the value itself and says so, or leaves it to
    // be skipped. False at the first damage.
    template <class F>
    bool members(F onKey) {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            const auto key = string();
            if (!key || !take(':'))
                return false;
            const Read read = onKey(*key);
            if (read == Read::damaged || (read == Read::skipped && !skipValue()))
                return false;
        } while (take(','));
        return take('}');
    }

private:
    const char* _p;
    const char* _end;
};

}  // namespace

bool isSheddableEvent(std::string_view message) {
    // Log lines and finished connections are small; a large message is never looked through.
    if (message.size() > kMaxSheddableBytes)
        return false;
    Scanner scan(message);
    std::optional<std::string_view> id;
    std::optional<std::string_view> type;
    // Keys and values are compared as raw text here; the application decodes escapes, so text
    // with one ("i\u0064") could be a reply here and read as one there.
    bool escaped = false;
    const auto plain = [&](std::string_view text) {
        escaped = escaped || text.find('\\') != std::string_view::npos;
    };
    using Read = Scanner::Read;
    const auto readString = [&](std::optional<std::string_view>& out) {
        out = scan.string();
        if (out)
            plain(*out);
        return out ? Read::taken : Read::damaged;
    };
    const bool readable = scan.members([&](std::string_view key) {
        plain(key);
        if (key == "id" && scan.at('"'))
            return readString(id);
        if (key == "data" && scan.at('{')) {
            const bool ok = scan.members([&](std::string_view inner) {
                plain(inner);
                return inner == "type" && scan.at('"') ? readString(type) : Read::skipped;
            });
            return ok ? Read::taken : Read::damaged;
        }
        return Read::skipped;
    });
    return readable && !escaped && id && id->empty() && type &&
           (*type == "log" || *type == "request");
}

}  // namespace ostrune

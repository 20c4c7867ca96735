/*
 * Picks the subscription groups and nodes the beginner picker offers, reads their delays and
 * builds the proxy targets that a choice produces. For manual choice,
 * manualGroupsForBeginnerPicker narrows the groups, whose members then become sections or targets;
 * for automatic choice, autoCountryEntries finds one best node per country and lockCountryTarget
 * applies the chosen entry to a target. The name rules at the top share one lowered copy of each
 * name. DelayLookup works on the groups and delays it was built with and updates a small cache
 * even in const calls, so one instance must not be used from two threads at once.
 */
#include "custom/beginner/picker_rules.h"

#include <QVarLengthArray>
#include <algorithm>
#include <string_view>

#include "common/string_extension.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "enum/enum_ext.h"

namespace ostrune::beginner {

namespace {

// Lower case, as the rules compare.
constexpr std::u16string_view kPickerMetadataWords[] = {
    u"剩余流量", u"流量剩余", u"距离下次", u"重置",          u"套餐到期",
    u"到期",     u"邮箱",     u"官网",     u"traffic reset", u"expire date",
    u"gb |",     u"流量",     u"订阅",     u"不要泄露",      u"感谢您选择"};

// Checked at compile time: pickerMetadataLowered passes over other first characters, so a new word
// starting with, say, a digit would never be found. Here it stops the build instead.
constexpr bool pickerWordsStartAsScanned() {
    for (const std::u16string_view word : kPickerMetadataWords) {
        const char16_t c = word.front();
        if (c != u't' && c != u'e' && c != u'g' && (c < 0x4E00 || c > 0x9FFF))
            return false;
    }
    return true;
}
static_assert(pickerWordsStartAsScanned(), "the metadata scan skips a word's first character");

// The ideographs that start a word, by their low six bits: most characters of a name are
// passed over with one test.
constexpr quint64 pickerWordIdeographBits() {
    quint64 bits = 0;
    for (const std::u16string_view word : kPickerMetadataWords) {
        // Several ideographs can share a bit, so a set bit only means "maybe". 流 (U+6D41) sets bit
        // 1, which 丁 (U+4E01) hits as well; the full comparison then turns it down.
        if (word.front() >= 0x80)
            bits |= quint64(1) << (word.front() & 63);
    }
    return bits;
}
constexpr quint64 kPickerWordIdeographs = pickerWordIdeographBits();

// QChar::isSpace without its table lookup for the characters names are made of: above U+3000
// nothing is a space, surrogates neither.
inline bool pickerIsSpace(char16_t u) {
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    // U+3000 itself, the ideographic space, still goes to Qt and counts as a space.
    if (u < 0x80 || u > 0x3000)
        return false;
    return QChar::isSpace(char32_t(u));
}

// Members of a group pass their group's own text, the very same string: seen by its place
// before its characters are compared.
bool pickerSameUrl(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value())
        return false;
    // Both are set or both are empty by now. The size is part of the shortcut because the same
    // start address alone does not prove the same text.
    return !a || (a->constData() == b->constData() && a->size() == b->size()) || *a == *b;
}

// The group's name is joined in, so a node whose own name tells no country can still get one from
// its group. lockCountryTarget looks at the bare node name instead.
std::optional<QString> pickerCountryOf(const QString& groupName, const QString& proxyName) {
    return inferSmartProxyCountryCode(groupName + QLatin1Char(' ') + proxyName);
}

// A name trimmed and lower-cased as QString::toLower would, without allocating for the usual
// names: lists hold thousands of nodes and every one passes both name rules.
class PickerLoweredName {
public:
    // Ends in one of three ways: a view of the caller's text, of _buffer, or of _slow. In the
    // first case nothing is copied, so the name passed in must outlive this object.
    explicit PickerLoweredName(QStringView name, bool trim = true) {
        const bool padded =
            trim && !name.isEmpty() &&
            (pickerIsSpace(name.front().unicode()) || pickerIsSpace(name.back().unicode()));
        const QStringView t = padded ? name.trimmed() : name;
        const qsizetype size = t.size();
        // Names already in lower case and without cased letters are used as they stand.
        const char16_t* data = t.utf16();
        qsizetype plain = 0;
        // Counts the leading characters that need no change. "日本 01" passes to its end and is used
        // in place; "日本Node" stops at 2 and continues in the buffer.
        for (; plain < size; ++plain) {
            const char16_t u = data[plain];
            if (u < 0x80) {
                if (u >= u'A' && u <= u'Z')
                    break;
                continue;
            }
            if (u >= 0x3000 && u <= 0x9FFF)
                continue;
            // Flags and other emoji.
            if (!QChar::isHighSurrogate(u) || plain + 1 >= size ||
                !QChar::isLowSurrogate(data[plain + 1]))
                break;
            const char32_t code = QChar::surrogateToUcs4(u, data[plain + 1]);
            // Pairs outside this range may have case, so they are left to the second loop, which
            // asks Qt.
            if (code < 0x1F000 || code > 0x1FAFF)
                break;
            ++plain;
        }
        if (plain == size) {
            _view = t;
            return;
        }
        // Each unit written replaces exactly one unit read, so size is enough, and names of up to
        // 96 units stay off the heap.
        _buffer.reserve(size);
        _buffer.append(t.utf16(), plain);
        for (qsizetype i = plain; i < size; ++i) {
            const char16_t u = t[i].unicode();
            if (u < 0x80) {
                _buffer.append(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
                continue;
            }
            if (!QChar::isSurrogate(u)) {
                // CJK, kana and Hangul have no case.
                if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                    QChar::toLower(char32_t(u)) == u) {
                    _buffer.append(u);
                    continue;
                }
            } else if (QChar::isHighSurrogate(u) && i + 1 < size &&
                       QChar::isLowSurrogate(t[i + 1].unicode())) {
                // Flags and other emoji: pairs without case.
                const char32_t code = QChar::surrogateToUcs4(u, t[i + 1].unicode());
                if (QChar::toLower(code) == code) {
                    _buffer.append(u);
                    _buffer.append(t[++i].unicode());
                    continue;
                }
            }
            // Letters with case beyond ASCII, and lone halves: Qt's own mapping.
            _slow = t.toString().toLower();
            // The whole text was lowered afresh, so the half-filled buffer is simply left unused.
            _view = _slow;
            return;
        }
        _view = QStringView(_buffer.constData(), _buffer.size());
    }
    // _view may point into this object's own _buffer, so a copy would refer to the original's
    // memory.
    PickerLoweredName(const PickerLoweredName&) = delete;
    PickerLoweredName& operator=(const PickerLoweredName&) = delete;
    QStringView view() const { return _view; }

private:
    QVarLengthArray<char16_t, 96> _buffer;
    QString _slow;
    QStringView _view;
};

// Expects lowered text. The five short words must be the whole name, while the two phrases may
// stand anywhere: "auto hk" does not match, "hk auto select 1" does.
bool pickerAutomationLowered(QStringView t) {
    const std::u16string_view text(t.utf16(), t.size());
    if (text == u"自动选择" || text == u"故障转移" || text == u"auto" || text == u"urltest" ||
        text == u"fallback")
        return true;
    // One pass for both words, tried only where their first letter stands.
    constexpr std::u16string_view autoSelect = u"auto select";
    constexpr std::u16string_view urlTest = u"url-test";
    const qsizetype size = t.size();
    // The bound fits the shorter phrase. Near the end substr returns fewer characters than "auto
    // select" has, which compares as unequal, and a name under 8 characters skips the loop.
    for (qsizetype i = 0; i + qsizetype(urlTest.size()) <= size; ++i) {
        const char16_t c = text[i];
        if (c == u'u' && text.substr(i, urlTest.size()) == urlTest)
            return true;
        if (c == u'a' && text.substr(i, autoSelect.size()) == autoSelect)
            return true;
    }
    return false;
}

// Expects lowered text. An empty or blank name counts as metadata, so an unnamed node is hidden.
// "10 GB | 50 GB" arrives as "10 gb | 50 gb" and matches "gb |" at index 3.
bool pickerMetadataLowered(QStringView t) {
    if (t.isEmpty())
        return true;
    // One pass over the name: a word is tried only where its first character stands.
    const char16_t* data = t.utf16();
    const qsizetype size = t.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        // Every word starts with t, e, g or an ideograph.
        if (c < 0x80 ? (c != u't' && c != u'e' && c != u'g')
                     : (c < 0x4E00 || c > 0x9FFF || !((kPickerWordIdeographs >> (c & 63)) & 1)))
            continue;
        for (const std::u16string_view word : kPickerMetadataWords) {
            // The length is tested before the view is built, so a word longer than the rest of the
            // name never reads past its end.
            if (c == word.front() && qsizetype(word.size()) <= size - i &&
                std::u16string_view(data + i, word.size()) == word)
                return true;
        }
    }
    return false;
}

}  // namespace

bool isSubscriptionAutomationGroupName(const QString& name) {
    // The view is used within the same expression, while the temporary that may own its characters
    // is still alive.
    return pickerAutomationLowered(PickerLoweredName(name).view());
}

bool isSubscriptionMetadataProxyName(const QString& name) {
    return pickerMetadataLowered(PickerLoweredName(name).view());
}

bool isProxyTypeGroup(const QString& type) {
    // Only these lengths and first letters can match (no other character lower-cases to an
    // ASCII letter one for one): most node types are passed over without a look at the rest.
    const qsizetype size = type.size();
    // The lengths of relay, urltest, fallback and loadbalance, in that order. A new type in the
    // final comparison needs its length here and its first letter below.
    if (size != 5 && size != 7 && size != 8 && size != 11)
        return false;
    // Setting this bit lowers an ASCII capital. It may also alter other characters, which does no
    // harm since the full comparison decides.
    const char16_t first = type.front().unicode() | 0x20;
    if (first != u'u' && first != u'f' && first != u'l' && first != u'r')
        return false;
    // Not trimmed: "urltest " with a trailing space passes both filters but is no match.
    const PickerLoweredName lowered(type, false);
    const QStringView t = lowered.view();
    return t == u"urltest" || t == u"fallback" || t == u"loadbalance" || t == u"relay";
}

bool isBeginnerProxyVisible(const Proxy& proxy) {
    if (isProxyTypeGroup(proxy.type))
        return false;
    // Lowered once for both name rules, and only after the type check has let the node through.
    const PickerLoweredName lowered(proxy.name);
    return !pickerAutomationLowered(lowered.view()) && !pickerMetadataLowered(lowered.view());
}

// Keeps nodes without a delay and those at 0. A delay of 500 is kept; 501 and negative values are
// dropped.
bool keepsByDelay(std::optional<qint64> delay) {
    return !delay || *delay == 0 || (*delay > 0 && *delay <= 500);
}

// Falls back to the loose list when the strict one is empty, so a subscription with nothing but
// automatic groups still offers something. Hidden groups and groups without members are in neither
// list, and an unset hidden flag counts as shown.
QList<Group> manualGroupsForBeginnerPicker(const QList<Group>& groups) {
    QList<Group> strict;
    QList<Group> loose;
    for (const Group& group : groups) {
        if (group.hidden.value_or(false) || group.all.isEmpty())
            continue;
        loose.append(group);
        if (!GroupTypeExtension::isComputedSelected(group.type) &&
            !isSubscriptionAutomationGroupName(group.name))
            strict.append(group);
    }
    return strict.isEmpty() ? loose : strict;
}

DelayLookup::DelayLookup(QList<Group> groups, QMap<QString, QString> selected, DelayMap delays,
                         QString settingUrl)
    : _groups(std::move(groups)),
      _selected(std::move(selected)),
      _delays(std::move(delays)),
      _settingUrl(std::move(settingUrl)) {
    // Reads the member, because the groups parameter has already been moved from.
    for (const Group& group : _groups) {
        _groupNames.insert(group.name);
        const std::size_t shape = nameShape(group.name);
        _groupNameShapes[shape / 64] |= quint64(1) << (shape % 64);
    }
}

// Maps a name to one of 1024 bits, spread over 16 words of 64. "HK" gives 2 * 131 + 72 * 31 + 75 =
// 2569, which is 521 modulo 1024: word 8, bit 9. An empty name is answered first since front() and
// back() need a character.
std::size_t DelayLookup::nameShape(const QString& name) {
    if (name.isEmpty())
        return 0;
    const std::size_t mixed =
        std::size_t(name.size()) * 131 + name.front().unicode() * 31 + name.back().unicode();
    return mixed % (16 * 64);
}

// A group name is first resolved to the node it currently leads to, and the delay is read under
// that node; any other name is looked up directly. None means no table for the test URL, no entry
// for the name, or an entry without a value.
std::optional<qint64> DelayLookup::delayOf(const QString& proxyName,
                                           const std::optional<QString>& testUrl) const {
    const QMap<QString, std::optional<qint64>>* table = nullptr;
    QString name = proxyName;
    // Most members are plain nodes: only group names need the walk.
    const std::size_t shape = nameShape(proxyName);
    // Different names can share a shape, so a set bit still needs the set lookup. A clear bit
    // proves that the name is no group.
    if (((_groupNameShapes[shape / 64] >> (shape % 64)) & 1) && _groupNames.contains(proxyName)) {
        const QString baseUrl = StringNullExt::takeFirstValid(testUrl, {_settingUrl});
        const SelectedProxyState resolved =
            computeRealSelectedProxyState(proxyName, _groups, _selected);
        name = resolved.proxyName;
        // The resolved node's test URL comes first, then the caller's, then the setting's.
        const auto byUrl =
            _delays.constFind(StringNullExt::takeFirstValid(resolved.testUrl, {baseUrl}));
        if (byUrl != _delays.cend())
            table = &*byUrl;
    } else {
        // The outer optional tells whether anything is cached, the inner one whether the member
        // had a test URL. Members asked for in a row with the same URL share one table search, and
        // a missing table is remembered as null too.
        if (!_lastTestUrl || !pickerSameUrl(*_lastTestUrl, testUrl)) {
            const auto byUrl =
                _delays.constFind(StringNullExt::takeFirstValid(testUrl, {_settingUrl}));
            _lastTestUrl = testUrl;
            // Points into _delays, so that map must not change while the cache is in use.
            _lastTable = byUrl == _delays.cend() ? nullptr : &*byUrl;
        }
        table = _lastTable;
    }
    if (!table)
        return std::nullopt;
    const auto delay = table->constFind(name);
    if (delay == table->cend())
        return std::nullopt;
    return *delay;
}

// Opens a section at the first member reported for a group, so a group with none reported gets no
// section. This relies on forEachManualMember passing a group's members one after another.
ManualSections manualSectionsForGroups(const QList<Group>& pickerGroups, const MemberDelay& delay) {
    ManualSections out;
    const Group* open = nullptr;
    const ManualCounts counts = forEachManualMember(
        pickerGroups, delay, [&](const Group& group, const Proxy& member, std::optional<qint64> d) {
            // Compared by address, so two groups of the same name keep separate sections.
            if (open != &group) {
                open = &group;
                out.sections.append(ManualGroupSection{group, {}});
            }
            out.sections.last().items.append(ManualProxyItem{member, d});
        });
    out.shown = counts.shown;
    out.total = counts.total;
    return out;
}

// Takes every visible member whatever its delay, and a node listed in two groups yields two
// targets. The country stays unset here, while manualChoice infers it.
QList<BeginnerProxyTarget> manualTargetsForGroups(const QList<Group>& pickerGroups,
                                                  std::optional<qint64> profileId) {
    QList<BeginnerProxyTarget> targets;
    for (const Group& group : pickerGroups) {
        for (const Proxy& member : group.all) {
            if (!isBeginnerProxyVisible(member))
                continue;
            targets.append(BeginnerProxyTarget{.groupName = group.name,
                                               .proxyName = member.name,
                                               .type = BeginnerProxyTargetType::manual,
                                               .countryCode = std::nullopt,
                                               .profileId = profileId,
                                               .failoverTargets = {}});
        }
    }
    return targets;
}

// Only the failover list is carried over from the current target; the other fields describe the
// new choice.
BeginnerProxyTarget manualChoice(const QString& groupName, const QString& proxyName,
                                 std::optional<qint64> profileId,
                                 const std::optional<BeginnerProxyTarget>& current) {
    return BeginnerProxyTarget{
        .groupName = groupName,
        .proxyName = proxyName,
        .type = BeginnerProxyTargetType::manual,
        .countryCode = pickerCountryOf(groupName, proxyName),
        .profileId = profileId,
        .failoverTargets = current ? current->failoverTargets : QList<BeginnerProxyTarget>()};
}

bool isManualRowSelected(const std::optional<BeginnerProxyTarget>& target,
                         std::optional<qint64> currentProfileId, std::optional<qint64> p,
                         const QString& groupName, const QString& proxyName) {
    if (!target)
        return false;
    // A target without a profile belongs to the current one: with current profile 3 it matches
    // rows of profile 3 and not those of 4.
    const std::optional<qint64> owner = target->profileId ? target->profileId : currentProfileId;
    return owner == p && target->groupName == groupName && target->proxyName == proxyName;
}

// Puts measured delays first, then 0, then none. A negative value would rank ahead of them all, so
// autoCountryEntries filters with keepsByDelay before ranking.
qint64 delayRank(std::optional<qint64> delay) {
    if (!delay)
        return 100000;
    if (*delay == 0)
        return 99999;
    return *delay;
}

// Keeps the best node of each country and the number of usable ones. Delays of none, 0, 120 and
// 120 for one country give a count of 4 and the first node with 120. A node listed in two groups
// counts twice.
QList<CountryEntry> autoCountryEntries(const QList<Group>& groups, const QString& profileIdText,
                                       const MemberDelay& delay) {
    QMap<QString, CountryEntry> byCode;
    for (const Group& group : groups) {
        for (const Proxy& member : group.all) {
            if (isBuiltInOutbound(member.name, member.type))
                continue;
            const std::optional<QString> code = pickerCountryOf(group.name, member.name);
            if (!code)
                continue;
            const std::optional<qint64> d = delay(group, member);
            if (!keepsByDelay(d))
                continue;
            const SmartProxyCandidate candidate{.profileId = profileIdText,
                                                .groupName = group.name,
                                                .proxyName = member.name,
                                                .countryCode = *code,
                                                .providerName = std::nullopt};
            auto found = byCode.find(*code);
            if (found == byCode.end()) {
                byCode.insert(*code, CountryEntry{candidate, 1, d});
                continue;
            }
            ++found->count;
            // Strictly less, so on a tie the node met first stays.
            if (delayRank(d) < delayRank(found->delay)) {
                found->candidate = candidate;
                found->delay = d;
            }
        }
    }
    // QMap keeps its keys in ascending text order.
    return byCode.values();
}

// Keeps the current node when it is already in the chosen country and otherwise moves to the
// entry's node. Either way the type and country change, and the failover list is kept.
BeginnerProxyTarget lockCountryTarget(const BeginnerProxyTarget& current,
                                      const CountryEntry& entry) {
    BeginnerProxyTarget next = current;
    next.type = BeginnerProxyTargetType::autoCountry;
    next.countryCode = entry.candidate.countryCode;
    // The probe controller judges the node by its bare name, else by the stored code.
    std::optional<QString> nodeCountry = inferSmartProxyCountryCode(current.proxyName);
    if (!nodeCountry)
        nodeCountry = current.countryCode;
    // Trimmed and compared in upper case: a stored " jp " matches an entry of "JP" and leaves the
    // node alone.
    if (!nodeCountry || nodeCountry->trimmed().toUpper() != entry.candidate.countryCode.toUpper()) {
        next.groupName = entry.candidate.groupName;
        next.proxyName = entry.candidate.proxyName;
        // The old profile belonged to the replaced node; isManualRowSelected reads an unset one as
        // the current profile.
        next.profileId = std::nullopt;
    }
    return next;
}

// Measured delays come first in ascending order, then values of 0 or less, then rows without a
// delay: none, 0, 300, 80 becomes 80, 300, 0, none. The stable sort keeps the incoming order
// within the last two classes and among equal delays.
QList<LaneRow> sortLaneRows(QList<LaneRow> rows) {
    const auto laneClass = [](std::optional<qint64> d) { return !d ? 2 : (*d > 0 ? 0 : 1); };
    std::stable_sort(rows.begin(), rows.end(), [&](const LaneRow& a, const LaneRow& b) {
        const int ca = laneClass(a.delay);
        const int cb = laneClass(b.delay);
        if (ca != cb)
            return ca < cb;
        // Only class 0 compares values, which also keeps an empty delay from being dereferenced.
        return ca == 0 && *a.delay < *b.delay;
    });
    return rows;
}

}  // namespace ostrune::beginner

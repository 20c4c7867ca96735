#include "models/groups_state.h"

#include <QVarLengthArray>
#include <algorithm>

namespace ostrune {

namespace {

bool hasSelection(const Proxy& member) {
    return member.now.has_value();
}

Group withoutSelection(const Group& group) {
    Group copy = group;
    copy.now = QString();
    // A member's selection is dropped to none, the form the nodes (nearly all members) have
    // already: their lists are shared, not copied, on every re-read of thousands of proxies.
    if (std::none_of(group.all.cbegin(), group.all.cend(), hasSelection))
        return copy;
    QList<Proxy> members;
    members.reserve(group.all.size());
    for (const Proxy& member : group.all)
        members.append(Proxy{member.name, member.type, std::nullopt});
    copy.all = std::move(members);
    return copy;
}

bool isAsciiText(QStringView text) {
    // No early exit: the loop vectorises, and names are short.
    char16_t bits = 0;
    for (const QChar c : text)
        bits |= c.unicode();
    return bits < 0x80;
}

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether the lower-cased name contains the (already lower-cased) query. Names are nearly
// always ASCII, where lower-casing is per character and needs no copy of the name; any other
// name takes the full lower-casing.
bool lowerCasedContains(const QString& name, const QString& lowerQuery, bool asciiQuery) {
    if (!isAsciiText(name))
        return name.toLower().contains(lowerQuery);
    // No character outside ASCII lower-cases into ASCII text.
    if (!asciiQuery)
        return false;
    const qsizetype n = name.size();
    const qsizetype m = lowerQuery.size();
    const QChar* text = name.constData();
    const QChar* query = lowerQuery.constData();
    // The query's first character in either case, then the rest lower-cased.
    const char16_t first = query[0].unicode();
    const char16_t firstUpper =
        (first >= u'a' && first <= u'z') ? char16_t(first - (u'a' - u'A')) : first;
    for (qsizetype start = 0; start + m <= n; ++start) {
        const char16_t c = text[start].unicode();
        if (c != first && c != firstUpper)
            continue;
        qsizetype i = 1;
        while (i < m && asciiLower(text[start + i].unicode()) == query[i].unicode())
            ++i;
        if (i == m)
            return true;
    }
    return false;
}

}  // namespace

GroupsState GroupsStateExt::forMode(const QList<Group>& groups, Mode mode) {
    GroupsState state;
    if (mode == Mode::direct)
        return state;
    for (const Group& group : groups) {
        // A group the core does not mark as hidden counts as shown.
        const bool shown =
            !group.hidden.value_or(false) && group.name != enumName(GroupName::GLOBAL);
        if (mode == Mode::global || shown)
            state.value.append(withoutSelection(group));
    }
    return state;
}

GroupsState GroupsStateExt::filter(const GroupsState& state, const QString& query) {
    if (query.isEmpty())
        return state;
    const QString lower = query.toLower();
    const bool asciiQuery = isAsciiText(lower);
    GroupsState filtered;
    QVarLengthArray<qsizetype, 64> kept;
    for (const Group& group : state.value) {
        kept.clear();
        for (qsizetype i = 0; i < group.all.size(); ++i) {
            if (lowerCasedContains(group.all[i].name, lower, asciiQuery))
                kept.append(i);
        }
        if (kept.isEmpty())
            continue;
        // A group kept whole shares its members.
        Group copy = group;
        if (kept.size() < group.all.size()) {
            QList<Proxy> members;
            members.reserve(kept.size());
            for (const qsizetype i : kept)
                members.append(group.all[i]);
            copy.all = std::move(members);
        }
        filtered.value.append(std::move(copy));
    }
    return filtered;
}

}  // namespace ostrune

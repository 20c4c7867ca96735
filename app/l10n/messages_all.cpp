/*
 * Finds the text for a key by trying the thread's current catalogue, then English, then returning
 * the key itself; run-time keys skip English. Two stores lie behind this: a registry per thread,
 * and a mutex-guarded set of built catalogues shared by the process. initializeMessages registers
 * a catalogue and setCurrentLocaleName selects a name; both must happen on the thread that looks
 * texts up. prepareMessages only fills the shared store ahead of time, so that a later
 * initializeMessages need not parse.
 */
#include "l10n/messages_all.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>

#include "common/worker_pool.h"
#include "l10n/locale.h"

namespace ostrune {

namespace {

struct Registry {
    QString localeName = QStringLiteral("en_US");
    QHash<QString, std::shared_ptr<const MessageLookup>> catalogues;
    CatalogueFinder finder;
    // The catalogue of the last locale name asked for.
    QString cachedName;
    // Not owning: the shared pointer in catalogues keeps the target alive. Null is a valid cached
    // answer, meaning that no catalogue serves the name, which is why cacheValid is a separate
    // flag.
    const MessageLookup* cached = nullptr;
    bool cacheValid = false;
};

// One instance per thread, so access needs no lock. The reference must not be handed to another
// thread.
Registry& registry() {
    thread_local Registry state;
    return state;
}

// The kind must match because rendering does not check it: text() on an argument message "Hi
// {name}" would silently give "Hi ".
const Message* findIn(const MessageLookup* catalogue, const QString& key, Message::Kind kind) {
    if (!catalogue)
        return nullptr;
    const Message* message = catalogue->find(key);
    return message && message->kind() == kind ? message : nullptr;
}

}  // namespace

const QStringList& loadableLocaleNames() {
    static const QStringList names = {QStringLiteral("en"), QStringLiteral("ja"),
                                      QStringLiteral("ru"), QStringLiteral("zh_CN")};
    return names;
}

std::shared_ptr<const MessageLookup> findCompiledCatalogue(const QString& localeName) {
    if (!loadableLocaleNames().contains(localeName))
        return nullptr;
    // Built once per process and never released; every thread shares the immutable catalogues.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const MessageLookup>> built;
    // Held while the file is read and parsed, so a second thread asking for the same catalogue
    // waits and then finds it built.
    QMutexLocker lock(&mutex);
    const auto it = built.constFind(localeName);
    if (it != built.cend())
        return *it;
    std::shared_ptr<const MessageLookup> catalogue;
    QFile file(QStringLiteral(":/l10n/messages_%1.json").arg(localeName));
    if (file.open(QIODevice::ReadOnly)) {
        try {
            catalogue = MessageLookup::fromJson(file.readAll(), localeName);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }
    // A failed read is stored as null, so it is neither retried nor logged again.
    built.insert(localeName, catalogue);
    return catalogue;
}

void setCatalogueFinder(CatalogueFinder finder) {
    registry().finder = std::move(finder);
}

const MessageLookup* englishMessages() {
    // The static keeps its own reference for the life of the process. It may hold null if the
    // English file could not be read; findIn accepts that.
    static const std::shared_ptr<const MessageLookup> english =
        findCompiledCatalogue(QStringLiteral("en"));
    return english.get();
}

namespace {

// The loadable catalogue a locale name is served by, or empty.
QString matchedLocaleName(const QString& localeName) {
    // Tried from the most to the least exact: "zh-cn" matches as "zh_CN", and "en_US" matches
    // through its language "en". "zh_TW" matches nothing, since neither it nor "zh" is loadable.
    const QStringList& loadable = loadableLocaleNames();
    for (const QString& candidate :
         {localeName, canonicalizedLocale(localeName), languagePart(localeName)}) {
        if (loadable.contains(candidate))
            return candidate;
    }
    return {};
}

}  // namespace

void prepareMessages(const QString& localeName) {
    const QString matched = matchedLocaleName(localeName);
    if (matched.isEmpty() || registry().finder || registry().catalogues.contains(matched))
        return;
    // The job must not touch the registry: on a worker thread that would be the worker's own
    // instance. It leaves its result in the shared store instead.
    workerPool().start([matched] { findCompiledCatalogue(matched); });
}

bool initializeMessages(const QString& localeName) {
    const QString matched = matchedLocaleName(localeName);
    if (matched.isEmpty())
        return false;
    Registry& state = registry();
    if (!state.catalogues.contains(matched)) {
        const auto catalogue =
            state.finder ? state.finder(matched) : findCompiledCatalogue(matched);
        // A catalogue that could not be read is not registered, yet the function still returns
        // true, because the result only says that a loadable name matched. The cache is dropped
        // after registering, since an earlier miss may now be a hit.
        if (catalogue) {
            state.catalogues.insert(matched, catalogue);
            state.catalogues.insert(canonicalizedLocale(matched), catalogue);
            state.cacheValid = false;
        }
    }
    return true;
}

QString currentLocaleName() {
    return registry().localeName;
}

void setCurrentLocaleName(const QString& localeName) {
    // The cache needs no reset here: currentCatalogue compares the cached name with this one.
    registry().localeName = localeName;
}

const MessageLookup* currentCatalogue() {
    Registry& state = registry();
    if (state.cacheValid && state.cachedName == state.localeName)
        return state.cached;
    const MessageLookup* found = nullptr;
    // The first registered candidate wins. With only "en" registered, "en_US" is served through
    // its language part; with only "zh_CN" registered, "zh_TW" finds nothing and null is cached.
    for (const QString& candidate : {state.localeName, canonicalizedLocale(state.localeName),
                                     languagePart(state.localeName)}) {
        const auto it = state.catalogues.constFind(candidate);
        if (it != state.catalogues.cend()) {
            found = it->get();
            break;
        }
    }
    state.cachedName = state.localeName;
    state.cached = found;
    state.cacheValid = true;
    return found;
}

QStringList registeredLocaleNames() {
    QStringList names = registry().catalogues.keys();
    std::sort(names.begin(), names.end());
    return names;
}

QString lookupText(const QString& key) {
    if (const Message* m = findIn(currentCatalogue(), key, Message::Kind::plain))
        return m->text();
    if (const Message* m = findIn(englishMessages(), key, Message::Kind::plain))
        return m->text();
    return key;
}

QString lookupText(const QString& key, const QString& argument) {
    for (const MessageLookup* catalogue : {currentCatalogue(), englishMessages()}) {
        if (const Message* m = findIn(catalogue, key, Message::Kind::argument)) {
            return m->apply(argument);
        }
    }
    return key;
}

QString lookupPlural(const QString& key, qint64 count) {
    if (const MessageLookup* catalogue = currentCatalogue()) {
        if (const Message* m = findIn(catalogue, key, Message::Kind::plural)) {
            // The rules follow the catalogue that supplied the text, not the current locale name.
            return m->apply(count, catalogue->languageCode());
        }
    }
    if (const Message* m = findIn(englishMessages(), key, Message::Kind::plural)) {
        // Fixed to "en" because the forms are English. Under Russian rules 21 would count as "one"
        // and pick the singular text; here it takes "other".
        return m->apply(count, QStringLiteral("en"));
    }
    return key;
}

QString lookupRuntimeKey(const QString& key) {
    if (const Message* m = findIn(currentCatalogue(), key, Message::Kind::plain))
        return m->text();
    return key;
}

}  // namespace ostrune

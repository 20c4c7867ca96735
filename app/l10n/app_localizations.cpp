/*
 * Turns each text accessor into a lookup by key and manages which locale those lookups read. load
 * sets the calling thread's locale name and current instance. provideScope hangs an instance on an
 * object, and of and maybeOf find it again by climbing the parent chain. Because the lookups go by
 * the current locale name and not by the instance, an instance handed out earlier also follows a
 * later load.
 */
#include "l10n/app_localizations.h"

#include <QObject>
#include <QVariant>
#include <optional>
#include <stdexcept>

#include "l10n/messages_all.h"

namespace ostrune {

namespace {

// provideScope writes this property and maybeOf reads it. maybeOf casts its value to ScopeHolder
// without a check, so nothing else may be stored under this name.
constexpr const char* kScopeProperty = "_ostruneLocalizationScope";

// Lives as a child of the scope's root, so it goes with it.
class ScopeHolder : public QObject {
public:
    // Passing root as the QObject parent is what ties the holder's lifetime to it.
    ScopeHolder(QObject* root, const AppLocalizations& instance)
        : QObject(root), instance(instance) {}
    const AppLocalizations instance;
};

// One slot per thread, empty until that thread's first load. A load on one thread leaves current()
// on the others as it was.
std::optional<AppLocalizations>& currentInstance() {
    thread_local std::optional<AppLocalizations> instance;
    return instance;
}

}  // namespace

// The stringised accessor name is the lookup key, so renaming an accessor also changes the key it
// looks up.
#define OSTRUNE_L10N_TEXT(key)                   \
    QString AppLocalizations::key() const {      \
        return lookupText(QStringLiteral(#key)); \
    }
// For keys that differ from the accessor's name: name becomes the method, key stays the text that
// is looked up.
#define OSTRUNE_L10N_TEXT_AS(name, key)          \
    QString AppLocalizations::name() const {     \
        return lookupText(QStringLiteral(#key)); \
    }
#include "l10n/app_localizations_keys.inc"
#undef OSTRUNE_L10N_TEXT
#undef OSTRUNE_L10N_TEXT_AS

// The argument goes to lookupText beside the key: emptyTip(label) becomes lookupText("emptyTip",
// label). The parameter names in the list below only name the C++ parameter and do not reach the
// lookup.
#define OSTRUNE_L10N_WITH_ARGUMENT(key, type, argument)    \
    QString AppLocalizations::key(type argument) const {   \
        return lookupText(QStringLiteral(#key), argument); \
    }
OSTRUNE_L10N_WITH_ARGUMENT(emptyTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(numberTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(urlTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(portTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(existsTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(invalidFormatTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(nullTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(deleteTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(deleteMultipTip, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(details, const QString&, label)
OSTRUNE_L10N_WITH_ARGUMENT(invalidPolicy, const QString&, name)
OSTRUNE_L10N_WITH_ARGUMENT(invalidProxy, const QString&, name)
OSTRUNE_L10N_WITH_ARGUMENT(invalidProxyProvider, const QString&, name)
OSTRUNE_L10N_WITH_ARGUMENT(invalidRuleContent, const QString&, type)
OSTRUNE_L10N_WITH_ARGUMENT(invalidSubRule, const QString&, name)
OSTRUNE_L10N_WITH_ARGUMENT(locationPermissionGuide, const QString&, appName)
#undef OSTRUNE_L10N_WITH_ARGUMENT

#define OSTRUNE_L10N_PLURAL(key)                          \
    QString AppLocalizations::key(qint64 count) const {   \
        return lookupPlural(QStringLiteral(#key), count); \
    }
OSTRUNE_L10N_PLURAL(minutesAgo)
OSTRUNE_L10N_PLURAL(hoursAgo)
OSTRUNE_L10N_PLURAL(daysAgo)
OSTRUNE_L10N_PLURAL(monthsAgo)
OSTRUNE_L10N_PLURAL(yearsAgo)
#undef OSTRUNE_L10N_PLURAL

QString AppLocalizations::byKey(const QString& key) const {
    return lookupRuntimeKey(key);
}

// Leaves the current locale name and instance alone, so the texts on show do not change until load
// is called.
void AppLocalizations::prepare(const Locale& locale) {
    prepareMessages(localeNameOf(locale));
}

AppLocalizations AppLocalizations::load(const Locale& locale) {
    const QString name = localeNameOf(locale);
    // The messages are initialised under the same name that is made current next, so lookups do
    // not switch to a locale whose initialisation has not yet been run.
    initializeMessages(name);
    setCurrentLocaleName(name);
    // emplace rebuilds the instance in the thread's own slot. The caller receives a copy, while
    // current() points at the slot itself.
    currentInstance().emplace();
    return *currentInstance();
}

const AppLocalizations* AppLocalizations::maybeOf(const QObject* context) {
    // The search begins at the context itself, so a scope root finds its own instance and the
    // nearest scope wins over outer ones. A null context skips the loop and gives null.
    for (const QObject* object = context; object; object = object->parent()) {
        const QVariant scope = object->property(kScopeProperty);
        if (scope.isValid())
            return &static_cast<ScopeHolder*>(scope.value<QObject*>())->instance;
    }
    return nullptr;
}

const AppLocalizations& AppLocalizations::of(const QObject* context) {
    if (const AppLocalizations* instance = maybeOf(context))
        return *instance;
    throw std::logic_error("AppLocalizations::of called outside a localisation scope");
}

// Calling this again on the same root replaces its instance. Pointers and references obtained
// earlier through maybeOf or of for that scope end with the old holder.
void AppLocalizations::provideScope(QObject* root, const AppLocalizations& instance) {
    const QVariant previous = root->property(kScopeProperty);
    // Without this the replaced holder would stay a child of root, unused, until root itself is
    // destroyed.
    if (previous.isValid())
        delete previous.value<QObject*>();
    root->setProperty(kScopeProperty,
                      QVariant::fromValue(static_cast<QObject*>(new ScopeHolder(root, instance))));
}

const AppLocalizationDelegate& AppLocalizations::delegate() {
    static const AppLocalizationDelegate instance;
    return instance;
}

const AppLocalizations* AppLocalizations::current() {
    const auto& instance = currentInstance();
    return instance ? &*instance : nullptr;
}

// The order matters: resolveLocale falls back to the first entry when nothing matches, which makes
// English the last resort.
const QList<Locale>& AppLocalizationDelegate::supportedLocales() {
    static const QList<Locale> locales = {
        Locale(QStringLiteral("en")), Locale(QStringLiteral("ja")), Locale(QStringLiteral("ru")),
        Locale(QStringLiteral("zh"), QStringLiteral("CN"))};
    return locales;
}

bool AppLocalizationDelegate::isSupported(const Locale& locale) const {
    for (const Locale& supported : supportedLocales()) {
        if (supported.languageCode() == locale.languageCode())
            return true;
    }
    return false;
}

// The instance is initialised once per thread, at the first call. If no load has happened by then,
// current() is null and a default-constructed object is kept instead.
const AppLocalizations& currentAppLocalizations() {
    // Instances hold no data, so the one kept here answers like whichever load comes later.
    thread_local const AppLocalizations instance =
        AppLocalizations::current() ? *AppLocalizations::current() : AppLocalizations();
    return instance;
}

}  // namespace ostrune

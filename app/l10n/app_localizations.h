#pragma once

#include <QList>
#include <QString>

#include "l10n/locale.h"

class QObject;

namespace ostrune {

class AppLocalizationDelegate;

// The interface texts of the current language, one accessor per key. An instance holds no data:
// every accessor fetches its text at the moment of the call, from the catalogue of the current
// locale name, and falls back to the English text when no catalogue applies.
class AppLocalizations {
public:
#define OSTRUNE_L10N_TEXT(key) QString key() const;
#define OSTRUNE_L10N_TEXT_AS(name, key) QString name() const;
#include "l10n/app_localizations_keys.inc"
#undef OSTRUNE_L10N_TEXT
#undef OSTRUNE_L10N_TEXT_AS

    // Texts around a field's label or the name of a kind of item, inserted unchanged.
    QString emptyTip(const QString& label) const;
    QString numberTip(const QString& label) const;
    QString urlTip(const QString& label) const;
    QString portTip(const QString& label) const;
    QString existsTip(const QString& label) const;
    QString invalidFormatTip(const QString& label) const;
    QString nullTip(const QString& label) const;
    QString deleteTip(const QString& label) const;
    QString deleteMultipTip(const QString& label) const;
    QString details(const QString& label) const;
    QString invalidPolicy(const QString& name) const;
    QString invalidProxy(const QString& name) const;
    QString invalidProxyProvider(const QString& name) const;
    QString invalidRuleContent(const QString& type) const;
    QString invalidSubRule(const QString& name) const;
    QString locationPermissionGuide(const QString& appName) const;

    // Plural texts of a whole count.
    QString minutesAgo(qint64 count) const;
    QString hoursAgo(qint64 count) const;
    QString daysAgo(qint64 count) const;
    QString monthsAgo(qint64 count) const;
    QString yearsAgo(qint64 count) const;

    // A text whose key is built at run time ("action_" + a hotkey action's name, a page name):
    // the current catalogue's text, or the key itself when no catalogue has it.
    QString byKey(const QString& key) const;

    // Switches the calling thread's texts to the locale's language, also when no catalogue
    // exists for it (the English texts then apply), and makes a new current instance.
    static AppLocalizations load(const Locale& locale);
    // Starts reading the locale's catalogue on the worker pool, so that a load of it soon after
    // finds it read, or waits for that reading rather than doing it again.
    static void prepare(const Locale& locale);

    // The instance of the localisation scope around an object; of() is for objects known to be
    // inside one and throws std::logic_error otherwise.
    static const AppLocalizations& of(const QObject* context);
    static const AppLocalizations* maybeOf(const QObject* context);
    // Makes root and everything below it a localisation scope holding instance.
    static void provideScope(QObject* root, const AppLocalizations& instance);

    static const AppLocalizationDelegate& delegate();

    // The instance made by the most recent load on this thread, or null before the first one.
    static const AppLocalizations* current();
};

// The interface's source of texts: the four supported locales and how to load one.
class AppLocalizationDelegate {
public:
    // en, ja, ru and zh_CN, in this order.
    static const QList<Locale>& supportedLocales();
    // The language alone decides: any Chinese locale is supported.
    bool isSupported(const Locale& locale) const;
    AppLocalizations load(const Locale& locale) const { return AppLocalizations::load(locale); }
    // The delegate holds nothing, so a rebuilt interface never loads an unchanged locale again.
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

// The texts for code without an interface object at hand: set on the first read, on the
// interface thread after the first load; its texts follow the current language at each call.
const AppLocalizations& currentAppLocalizations();

}  // namespace ostrune

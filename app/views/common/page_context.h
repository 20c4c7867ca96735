#pragma once

#include <QWidget>
#include <stdexcept>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"

namespace ostrune {

// The texts of the scope a page sits in; the process's language before it is placed in one.
inline const AppLocalizations& pageTexts(const QWidget* widget) {
    const AppLocalizations* texts = widget ? AppLocalizations::maybeOf(widget) : nullptr;
    if (!texts)
        texts = AppLocalizations::current();
    if (!texts)
        return AppLocalizations::of(widget);
    return *texts;
}

// The application's container; none while a page is built outside a started application.
inline rx::Container* runningContainer() {
    try {
        return &globalState().container();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

}  // namespace ostrune

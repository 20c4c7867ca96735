#pragma once

// The ten main pages: icon, keep flag and view of each, handed to the navigation once.

#include <QMap>
#include <QString>

#include "enum/enum.h"
#include "providers/navigation.h"

class QObject;
class QWidget;

namespace ostrune {

// The table of pages, made once: every call hands back the same builders, so item lists built
// from it compare equal. Every view a builder makes is named after its page label.
const QMap<PageLabel, NavigationPage>& navigationPages();

// Completes the navigation's items with navigationPages(); called once at start-up, before the
// items are first read.
void installNavigationPages();

// The title of a page on the rail and the bottom bar: the recommendations page has one fixed
// title in every language, the others the text keyed by the label's name.
QString pageLabelText(PageLabel label, const QObject* context);

}  // namespace ostrune

#pragma once

#include <any>

class QWidget;

namespace ostrune::BuildContextExtension {

// The space above sheet content: 68 in a bottom sheet, under its handle, else 10. Only content
// shown in a sheet asks; elsewhere it throws std::logic_error.
double sheetTopPadding(const QWidget* widget);

// Closes the sheet widget is shown in with result: through the nearest sheet's pop callback
// when it has one, else by popping widget's navigator.
void safeNestedPop(const QWidget* widget, std::any result = {});

}  // namespace ostrune::BuildContextExtension

#pragma once

class QWidget;

namespace ostrune::BuildContextExtension {

// The space above sheet content: 68 in a bottom sheet, under its handle, else 10. Only content
// shown in a sheet asks; elsewhere it throws std::logic_error.
double sheetTopPadding(const QWidget* widget);

}  // namespace ostrune::BuildContextExtension

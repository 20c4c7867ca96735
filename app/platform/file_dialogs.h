#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace ostrune {

// The platform's open and save dialogs. Each gives the chosen path, or none when the dialog
// was cancelled or closed unanswered.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One existing file; nameFilter as Qt spells it ("Images (*.png *.jpg)"), empty for any.
    virtual QCoro::Task<std::optional<QString>> openFile(QString directory, QString nameFilter) = 0;
    // A path to save to, offering suggestedName in directory; any type.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString directory,
                                                         QString suggestedName) = 0;
};

}  // namespace ostrune

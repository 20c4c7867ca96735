#include "temp_home.h"

#include <QDir>
#include <stdexcept>

namespace ostrune::test {

TempHome::TempHome() : _dir(QDir::tempPath() + QStringLiteral("/ostrune-test-XXXXXX")) {
    if (!_dir.isValid())
        throw std::runtime_error("cannot create a temporary home");
    _path = _dir.path();
}

QString TempHome::file(const QString& relative) const {
    return _path + QLatin1Char('/') + relative;
}

}  // namespace ostrune::test

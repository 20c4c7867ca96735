#pragma once

#include <QString>
#include <QTemporaryDir>

namespace ostrune::test {

// A private home directory for one test, removed afterwards.
class TempHome {
public:
    TempHome();
    const QString& path() const { return _path; }
    QString file(const QString& relative) const;

private:
    QTemporaryDir _dir;
    QString _path;
};

}  // namespace ostrune::test

#pragma once

// The stand-in core's program, script and journal for one test.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <vector>

namespace ostrune::test {

class FakeCoreFiles {
public:
    // Script and journal live in dir, which the caller keeps.
    explicit FakeCoreFiles(const QString& dir);

    static QString program();

    void setScript(const nlohmann::ordered_json& script) const;
    // The process environment with the script and journal variables set.
    QProcessEnvironment environment() const;
    // Names the script (none when it does not exist) and the journal to the cores this process
    // starts, in the listing file that QUELLIX_FAKE_FILES names; the previous listing comes back
    // on destruction. The environment itself is never changed: other threads read it meanwhile.
    void exportToEnvironment();
    // Every request received so far, in order.
    std::vector<nlohmann::ordered_json> journal() const;
    QStringList journalMethods() const;

    const QString& scriptPath() const { return _script; }
    const QString& journalPath() const { return _journal; }

    ~FakeCoreFiles();

private:
    QString _script;
    QString _journal;
    bool _exported = false;
    QByteArray _oldListing;
};

}  // namespace ostrune::test

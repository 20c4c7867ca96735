#include "fakes/core/fake_core.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

#include "test_paths.h"

namespace ostrune::test {

FakeCoreFiles::FakeCoreFiles(const QString& dir)
    : _script(QDir(dir).filePath(QStringLiteral("fake-core-script.json"))),
      _journal(QDir(dir).filePath(QStringLiteral("fake-core-journal.jsonl"))) {}

QString FakeCoreFiles::program() {
    return ostrune::test::fakeCore();
}

void FakeCoreFiles::setScript(const nlohmann::ordered_json& script) const {
    QFile file(_script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QByteArray::fromStdString(script.dump()));
}

QProcessEnvironment FakeCoreFiles::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // setScript() has to run first, or the script isn't named here.
    if (QFile::exists(_script))
        env.insert(QStringLiteral("QUELLIX_FAKE_SCRIPT"), _script);
    env.insert(QStringLiteral("QUELLIX_FAKE_JOURNAL"), _journal);
    return env;
}

namespace {

// Written whole, so a core starting meanwhile reads the old listing or the new one.
void writeListing(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Until commit() succeeds the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error("cannot write the stand-in core's listing " + path.toStdString());
}

}  // namespace

void FakeCoreFiles::exportToEnvironment() {
    const QString listing = qEnvironmentVariable("QUELLIX_FAKE_FILES");
    if (listing.isEmpty())
        throw std::logic_error("the test program's main names no QUELLIX_FAKE_FILES");
    // Saved once: a second call would read this object's own paths and restore those later.
    if (!_exported) {
        QFile old(listing);
        if (old.open(QIODevice::ReadOnly))
            _oldListing = old.readAll();
        _exported = true;
    }
    // Without a script the first line stays empty, which keeps the journal on the second.
    const QString script = QFile::exists(_script) ? _script : QString();
    writeListing(listing, (script + u'\n' + _journal + u'\n').toLocal8Bit());
}

FakeCoreFiles::~FakeCoreFiles() {
    if (!_exported)
        return;
    const QString listing = qEnvironmentVariable("QUELLIX_FAKE_FILES");
    // Null means no earlier listing was read, so there is nothing to restore.
    if (_oldListing.isNull()) {
        QFile::remove(listing);
        return;
    }
    // An exception leaving a destructor would end the program.
    try {
        writeListing(listing, _oldListing);
    } catch (...) {
        // The next test names its own files before starting a core.
    }
}

std::vector<nlohmann::ordered_json> FakeCoreFiles::journal() const {
    std::vector<nlohmann::ordered_json> out;
    QFile file(_journal);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // With exceptions off, a malformed line becomes a discarded value and keeps its place.
        if (!line.trimmed().isEmpty())
            out.push_back(nlohmann::ordered_json::parse(line.toStdString(), nullptr, false));
    }
    return out;
}

QStringList FakeCoreFiles::journalMethods() const {
    QStringList methods;
    for (const auto& entry : journal()) {
        // Entries that aren't objects give an empty string, so indexes still match journal().
        methods << (entry.is_object() ? QString::fromStdString(entry.value("method", ""))
                                      : QString());
    }
    return methods;
}

}  // namespace ostrune::test

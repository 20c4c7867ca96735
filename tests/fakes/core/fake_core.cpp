#include "fakes/core/fake_core.h"

#include <QDir>
#include <QFile>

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
    if (QFile::exists(_script))
        env.insert(QStringLiteral("QUELLIX_FAKE_SCRIPT"), _script);
    env.insert(QStringLiteral("QUELLIX_FAKE_JOURNAL"), _journal);
    return env;
}

void FakeCoreFiles::exportToEnvironment() {
    if (!_exported) {
        _oldScript = qgetenv("QUELLIX_FAKE_SCRIPT");
        _oldJournal = qgetenv("QUELLIX_FAKE_JOURNAL");
        _exported = true;
    }
    if (QFile::exists(_script))
        qputenv("QUELLIX_FAKE_SCRIPT", _script.toLocal8Bit());
    else
        qunsetenv("QUELLIX_FAKE_SCRIPT");
    qputenv("QUELLIX_FAKE_JOURNAL", _journal.toLocal8Bit());
}

FakeCoreFiles::~FakeCoreFiles() {
    if (!_exported)
        return;
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("QUELLIX_FAKE_SCRIPT", _oldScript);
    restore("QUELLIX_FAKE_JOURNAL", _oldJournal);
}

std::vector<nlohmann::ordered_json> FakeCoreFiles::journal() const {
    std::vector<nlohmann::ordered_json> out;
    QFile file(_journal);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.push_back(nlohmann::ordered_json::parse(line.toStdString(), nullptr, false));
    }
    return out;
}

QStringList FakeCoreFiles::journalMethods() const {
    QStringList methods;
    for (const auto& entry : journal()) {
        methods << (entry.is_object() ? QString::fromStdString(entry.value("method", ""))
                                      : QString());
    }
    return methods;
}

}  // namespace ostrune::test

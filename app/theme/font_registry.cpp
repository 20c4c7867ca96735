#include "theme/font_registry.h"

#include <QDir>
#include <QFontDatabase>

namespace ostrune {

namespace {

bool& twemojiRegistered() {
    static bool registered = false;
    return registered;
}

}  // namespace

QStringList FontRegistry::registerFonts(const QString& dir) {
    QStringList added;
    const QFileInfoList files = QDir(dir).entryInfoList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
        if (id < 0)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (family == QLatin1String("Twemoji"))
                twemojiRegistered() = true;
            added.append(family);
        }
    }
    return added;
}

QString FontRegistry::emojiFamily() {
    if (twemojiRegistered())
        return QStringLiteral("Twemoji");
#ifdef Q_OS_MACOS
    return QStringLiteral("Apple Color Emoji");
#else
    return QStringLiteral("Noto Color Emoji");
#endif
}

QString FontRegistry::monospaceFamily() {
    return QStringLiteral("JetBrains Mono");
}

QString FontRegistry::iconFamily() {
    return QStringLiteral("Material Icons");
}

}  // namespace ostrune

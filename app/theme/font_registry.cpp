#include "theme/font_registry.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QTextLayout>

#ifdef OSTRUNE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <memory>
#endif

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

QString FontRegistry::preferPlainFace(const QString& family) {
#ifdef OSTRUNE_HAVE_FONTCONFIG
    // The process's configuration, loaded now if Qt has not yet.
    FcConfig* config = FcConfigGetCurrent();
    const QByteArray name = family.toUtf8();
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr),
        FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, nullptr), FcObjectSetDestroy);
    if (!config || !pattern || !objects)
        return {};
    QStringList plain;
    QStringList compressed;
    {
        const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
            FcFontList(config, pattern.get(), objects.get()), FcFontSetDestroy);
        if (!fonts)
            return {};
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                continue;
            const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
            const QString suffix = QFileInfo(path).suffix().toLower();
            // A name fontconfig would read as a pattern is left alone.
            if (path.contains(u'*') || path.contains(u'?'))
                continue;
            if (suffix == u"woff" || suffix == u"woff2")
                compressed.append(path);
            else if (suffix == u"ttf" || suffix == u"otf")
                plain.append(path);
        }
    }
    // Only a choice between the two forms of one family: anything else stays as it is.
    if (compressed.isEmpty() || plain.isEmpty())
        return {};
    QString rules = QStringLiteral("<fontconfig><selectfont><rejectfont>");
    for (const QString& path : compressed)
        rules += QStringLiteral("<glob>") + path.toHtmlEscaped() + QStringLiteral("</glob>");
    rules += QStringLiteral("</rejectfont></selectfont></fontconfig>");
    const QByteArray xml = rules.toUtf8();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()),
                                        FcFalse) ||
        !FcConfigBuildFonts(config))
        return {};
    plain.sort();
    return plain.first();
#else
    Q_UNUSED(family);
    return {};
#endif
}

std::thread FontRegistry::loadConfigurationAside() {
    return std::thread([] {
#ifdef OSTRUNE_HAVE_FONTCONFIG
        FcInit();
#endif
    });
}

std::thread FontRegistry::prepareFallbacksAside(const QString& sample) {
    return std::thread([sample] {
        QFontDatabase::families();
        // The fallbacks are looked up by family, style and script, whatever the size: laying
        // out the sample in the application font is enough.
        QTextLayout layout(sample, QFont());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    });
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

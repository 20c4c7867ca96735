#include "theme/font_registry.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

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

namespace {

// Work done aside must not take the core of the thread that started it: at the lowest priority
// the scheduler moves it to an idle core or runs it in the starter's pauses, rather than
// sharing a core with it turn by turn.
void yieldToTheStarter() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
}

}  // namespace

std::thread FontRegistry::loadConfigurationAside(const QString& plainFaceFamily) {
    return std::thread([plainFaceFamily] {
        yieldToTheStarter();
#ifdef OSTRUNE_HAVE_FONTCONFIG
        FcInit();
#endif
        if (!plainFaceFamily.isEmpty())
            preferPlainFace(plainFaceFamily);
    });
}

std::thread FontRegistry::prepareFallbacksAside(const QString& sample) {
    return std::thread([sample] {
        yieldToTheStarter();
        QFontDatabase::families();
        // The fallbacks are looked up by family, style and script, whatever the size: laying
        // out the sample in the application font is enough.
        QTextLayout layout(sample, QFont());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // The faces of the family the application font is drawn from, known before a text
        // style asks: resolving a generic name loads a font engine of its own.
        drawnWeight(QFont().families(), QFont::Normal);
    });
}

namespace {

// The weights of the upright faces of a family, lightest first.
QList<int> uprightWeightsIn(const QString& family) {
    QList<int> weights;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style))
            continue;
        const int weight = QFontDatabase::weight(family, style);
        if (weight > 0 && !weights.contains(weight))
            weights.append(weight);
    }
    std::sort(weights.begin(), weights.end());
    return weights;
}

// Qt lists the generic names ("Sans Serif") as families with made-up styles of one weight: where
// a family shows fewer than two weights, the faces are those of the family it is drawn from.
QList<int> drawnWeightsOf(const QString& family) {
    QList<int> weights = uprightWeightsIn(family);
    if (weights.size() > 1)
        return weights;
    QFont font;
    if (!family.isEmpty())
        font.setFamilies({family});
    const QString drawn = QFontInfo(font).family();
    return drawn.compare(family, Qt::CaseInsensitive) == 0 ? weights : uprightWeightsIn(drawn);
}

}  // namespace

int FontRegistry::drawnWeight(const QStringList& families, int weight) {
    static std::mutex mutex;
    static QHash<QString, QList<int>> weightsByFamily;
    const QString family = families.value(0);
    std::optional<QList<int>> known;
    {
        const std::lock_guard lock(mutex);
        const auto found = weightsByFamily.constFind(family);
        if (found != weightsByFamily.cend())
            known = *found;
    }
    if (!known) {
        known = drawnWeightsOf(family);
        const std::lock_guard lock(mutex);
        weightsByFamily.insert(family, *known);
    }
    const QList<int>& weights = *known;
    int nearest = weight;
    int distance = std::numeric_limits<int>::max();
    bool tie = false;
    for (const int face : weights) {
        const int d = std::abs(face - weight);
        if (d < distance) {
            nearest = face;
            distance = d;
            tie = false;
        } else if (d == distance) {
            tie = true;
        }
    }
    // A bold asked of lighter faces is drawn emboldened: moved down, it would lose that.
    if (tie || (weight >= QFont::Bold && nearest < QFont::Bold))
        return weight;
    return nearest;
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

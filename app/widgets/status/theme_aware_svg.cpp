/*
 * Loads an SVG as text, swaps its placeholder colours for those of the current scheme and paints
 * the result. The work is lazy: theme changes only request a repaint, and paintEvent, hasError and
 * resolvedText each call resolve() first, which rebuilds the text and the renderer when the scheme
 * has changed.
 */
#include "widgets/status/theme_aware_svg.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "theme/app_theme.h"
#include "theme/material_icon.h"

namespace ostrune {

namespace {
// Our own drawings are a few kilobytes; a damaged bundle must not make us parse a huge file.
constexpr qint64 kMaxAssetBytes = 512 * 1024;
}  // namespace

std::optional<QString> loadAssetText(const QString& path) {
    static QHash<QString, std::optional<QString>> loaded;
    if (auto found = loaded.constFind(path); found != loaded.cend())
        return *found;
    std::optional<QString> text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxAssetBytes)
        text = QString::fromUtf8(file.readAll());
    // Failures are kept as well, so an unreadable or oversized asset is not tried again while the
    // program runs.
    loaded.insert(path, text);
    return text;
}

QString colorToHex(const QColor& color) {
    // An opaque #6750A4 is ff6750a4 as a number; dropping the first two digits leaves 6750a4.
    return QString::number(static_cast<quint32>(color.rgba()), 16).mid(2);
}

ThemeAwareSvg::ThemeAwareSvg(QString assetPath, QWidget* parent)
    : QWidget(parent), _assetPath(std::move(assetPath)) {
    AppTheme::dependOn(this, [this] { update(); });
}

void ThemeAwareSvg::changeEvent(QEvent* event) {
    // Placed under another theme: hear of its changes from now on.
    if (event->type() == QEvent::ParentChange)
        AppTheme::dependOn(this, [this] { update(); });
    QWidget::changeEvent(event);
}

bool ThemeAwareSvg::hasError() const {
    resolve();
    return _error;
}

QString ThemeAwareSvg::resolvedText() const {
    resolve();
    return _resolved;
}

// Defined here because the unique_ptr needs the complete QSvgRenderer, which the header only
// declares.
ThemeAwareSvg::~ThemeAwareSvg() = default;

void ThemeAwareSvg::resolve() const {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    // Nothing is stored before the first call, so that one always goes on to resolve.
    if (_resolvedFor == scheme)
        return;
    // Set before loading, so a failed asset is not resolved anew on each repaint under the same
    // scheme.
    _resolvedFor = scheme;
    const std::optional<QString> text = loadAssetText(_assetPath);
    if (!text) {
        _error = true;
        _resolved.clear();
        _renderer.reset();
        return;
    }
    const auto hexOf = [&](QRgb ColorRoles::*role) {
        return QStringLiteral("#") + colorToHex(scheme.color(role));
    };
    QString svg = *text;
    // The search is case-sensitive and the inserted hex is lower case, while each placeholder
    // contains an upper-case letter. A colour put in by one replacement is therefore never caught
    // by a later one.
    svg.replace(QStringLiteral("#E8DEF8"), hexOf(&ColorRoles::secondaryContainer));
    svg.replace(QStringLiteral("#6750A4"), hexOf(&ColorRoles::primary));
    svg.replace(QStringLiteral("#FDF7FF"), hexOf(&ColorRoles::surface));
    svg.replace(QStringLiteral("#C4C7C5"), hexOf(&ColorRoles::outlineVariant));
    _resolved = svg;
    _renderer = std::make_unique<QSvgRenderer>(svg.toUtf8());
    _error = !_renderer->isValid();
}

void ThemeAwareSvg::paintEvent(QPaintEvent*) {
    resolve();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_error) {
        MaterialIcon::paint(painter, rect(), QStringLiteral("error"), 48,
                            AppTheme::of(this).colorScheme.color(&ColorRoles::error));
        return;
    }
    // A drawing without a size of its own fills the widget. Otherwise it is fitted and centred:
    // 100 by 50 in a 200 by 200 widget becomes 200 by 100, starting 50 down.
    QSizeF natural = _renderer->defaultSize();
    if (natural.isEmpty())
        natural = size();
    natural.scale(size(), Qt::KeepAspectRatio);
    _renderer->render(&painter, QRectF(QPointF((width() - natural.width()) / 2,
                                               (height() - natural.height()) / 2),
                                       natural));
}

}  // namespace ostrune

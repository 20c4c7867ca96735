#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "theme/color_scheme.h"

class QSvgRenderer;

namespace ostrune {

// The text of an asset of the application's bundle, read once and kept; none when it cannot be
// read.
std::optional<QString> loadAssetText(const QString& path);

// The colour's 32-bit ARGB value in lower-case hex without leading zeros, its first two digits
// cut off: the six colour digits of an opaque colour.
QString colorToHex(const QColor& color);

// An illustration drawn in the placeholder colours #E8DEF8, #6750A4, #FDF7FF and #C4C7C5,
// recoloured to the scheme around it. An asset that cannot be read shows an error icon.
class ThemeAwareSvg final : public QWidget {
    Q_OBJECT
public:
    explicit ThemeAwareSvg(QString assetPath, QWidget* parent = nullptr);
    ~ThemeAwareSvg() override;

    bool hasError() const;
    // The SVG text recoloured to the scheme around it now; empty when the asset is unreadable.
    QString resolvedText() const;
    QSize sizeHint() const override { return {200, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Recolours again when the scheme differs from the one last used.
    void resolve() const;

    QString _assetPath;
    mutable std::optional<ColorScheme> _resolvedFor;
    mutable QString _resolved;
    mutable std::unique_ptr<QSvgRenderer> _renderer;
    mutable bool _error = false;
};

}  // namespace ostrune

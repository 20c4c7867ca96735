/*
 * Pairs a themed drawing with a star-shaped badge for places that have no content to show.
 * EmptyIllustration takes everything that varies through its constructor: the asset path, the
 * colour role of the badge and the badge's shape. The subclasses therefore declare only a
 * constructor taking a parent, and add no state or overrides of their own.
 */
#pragma once

#include <QRgb>
#include <QWidget>

#include "theme/color/color_roles.h"
#include "widgets/status/rounded_star.h"

namespace ostrune {

class ThemeAwareSvg;

// A line drawing of the bundle, recoloured to the scheme, on a star-shaped badge.
class EmptyIllustration : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 200;

    EmptyIllustration(const QString& assetPath, QRgb ColorRoles::*fill, RoundedStar badge,
                      QWidget* parent = nullptr);

    const RoundedStar& badge() const { return _badge; }
    QColor badgeColor() const;
    ThemeAwareSvg* drawing() const { return _svg; }
    // Only a hint: a layout may still give the widget another size.
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Points to a member of ColorRoles instead of holding a colour, so the fill can be looked up
    // in whichever scheme applies at the time.
    QRgb ColorRoles::*_fill;
    RoundedStar _badge;
    ThemeAwareSvg* _svg;
};

// Each names its asset and badge (see empty_illustrations.cpp).
class LogEmptyIllustration final : public EmptyIllustration {
public:
    explicit LogEmptyIllustration(QWidget* parent = nullptr);
};
class ProxyEmptyIllustration final : public EmptyIllustration {
public:
    explicit ProxyEmptyIllustration(QWidget* parent = nullptr);
};
class DataEmptyIllustration final : public EmptyIllustration {
public:
    explicit DataEmptyIllustration(QWidget* parent = nullptr);
};
class ProfileEmptyIllustration final : public EmptyIllustration {
public:
    explicit ProfileEmptyIllustration(QWidget* parent = nullptr);
};
class ScriptEmptyIllustration final : public EmptyIllustration {
public:
    explicit ScriptEmptyIllustration(QWidget* parent = nullptr);
};
class RuleEmptyIllustration final : public EmptyIllustration {
public:
    explicit RuleEmptyIllustration(QWidget* parent = nullptr);
};
class ConnectionEmptyIllustration final : public EmptyIllustration {
public:
    explicit ConnectionEmptyIllustration(QWidget* parent = nullptr);
};

}  // namespace ostrune

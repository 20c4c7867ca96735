#include "widgets/common/primary_color_box.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "providers/color_scheme.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/rounded_superellipse.h"
#include "widgets/grid/grid.h"

namespace ostrune {

namespace {

// One quarter or half of the preview, in a colour of the scheme around it.
class SchemeRoleCell final : public QWidget {
public:
    explicit SchemeRoleCell(QRgb ColorRoles::*role, QRgb ColorRoles::*fallback = nullptr)
        : _role(role), _fallback(fallback) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
        QRgb colour = roles.*_role;
        // A scheme without the role shows its fallback.
        if (colour == 0 && _fallback)
            colour = roles.*_fallback;
        // Each cell draws its share of the preview's outline, smooth at the corners.
        const QWidget* tile = parentWidget();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        const double radius =
            ColorSchemePreview::kRadius * tile->width() / ColorSchemePreview::kSide;
        painter.fillPath(
            roundedSuperellipse(QRectF(tile->rect()), radius).translated(-QPointF(pos())),
            QColor::fromRgba(colour));
    }

private:
    QRgb ColorRoles::*_role;
    QRgb ColorRoles::*_fallback;
};

}  // namespace

PrimaryColorBox::PrimaryColorBox(rx::Container& container, std::optional<QRgb> color,
                                 QWidget* child, QWidget* parent)
    : QWidget(parent), _container(container), _color(color) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    watchScheme();
}

void PrimaryColorBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        followTheme();
    QWidget::changeEvent(event);
}

void PrimaryColorBox::showEvent(QShowEvent* event) {
    // An ancestor may have moved under another theme since.
    followTheme();
    QWidget::showEvent(event);
}

void PrimaryColorBox::followTheme() {
    watchScheme();
    // The brightness comes from the theme above; hear of its changes.
    QWidget* above = parentWidget();
    if (!above)
        return;
    const void* holder = InheritedScope<AppTheme>::maybeOf(above);
    if (holder == _followed)
        return;
    _followed = holder;
    delete _themeContext;
    _themeContext = new QObject(this);
    InheritedScope<AppTheme>::dependOn(above, _themeContext, [this] { watchScheme(); });
}

void PrimaryColorBox::watchScheme() {
    const QWidget* above = parentWidget();
    const Brightness brightness = above ? AppTheme::of(above).brightness : Brightness::light;
    if (_binding && _watchedBrightness == brightness)
        return;
    _watchedBrightness = brightness;
    delete _binding;
    const ColorSchemeKey key{brightness, _color, true};
    _binding = rx::watch(
        this, _container, genColorSchemeProvider(key), [this, brightness](const ColorRoles& roles) {
            AppTheme::provideScope(this, AppTheme::fromScheme(ColorScheme{brightness, roles}));
        });
}

ColorSchemePreview::ColorSchemePreview(QWidget* parent) : QWidget(parent) {
    // Full size where there is room, smaller in a smaller tile.
    setMaximumSize(kSide, kSide);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* grid = new Grid(this, 2, 0, 0);
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    grid->addWidget(new SchemeRoleCell(&ColorRoles::primary), GridParentData{1, 2});
    grid->addWidget(new SchemeRoleCell(&ColorRoles::secondary), GridParentData{1, 1});
    grid->addWidget(new SchemeRoleCell(&ColorRoles::tertiary, &ColorRoles::secondary),
                    GridParentData{1, 1});
}

QSize ColorSchemePreview::sizeHint() const {
    return {kSide, kSide};
}

QSize ColorSchemePreview::minimumSizeHint() const {
    return {0, 0};
}

void ColorSchemePreview::paintEvent(QPaintEvent*) {}

}  // namespace ostrune

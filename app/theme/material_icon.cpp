/*
 * Draws icons as text: a name is looked up in a fixed table of code points and the matching glyph
 * of the icon font is painted in the middle of a rectangle. The widget holds a name, a size and an
 * optional colour, and its setters schedule a repaint. paintEvent then picks the colour and passes
 * everything to the static paint, which also works without a widget, on a painter the caller
 * supplies. The lookup hash is shared by all icons and built on first use.
 */
#include "theme/material_icon.h"

#include <QHash>
#include <QPainter>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/font_registry.h"

namespace ostrune {

namespace {

// One row of the table: an ASCII name and the character that draws it in the icon font.
struct IconEntry {
    const char* name;
    char32_t codePoint;
};

// The icons the screens use, by their names in the font.
constexpr IconEntry kIcons[] = {
    {"account_circle", 0xe853},
    {"adb", 0xe60e},
    {"add", 0xe145},
    {"add_circle", 0xe147},
    {"add_circle_outline", 0xe148},
    {"adjust", 0xe39e},
    {"api", 0xf1b7},
    {"arrow_back", 0xe5c4},
    {"arrow_back_ios_new", 0xe2ea},
    {"arrow_downward", 0xe5db},
    {"arrow_drop_down", 0xe5c5},
    {"arrow_forward", 0xe5c8},
    {"arrow_upward", 0xe5d8},
    {"article", 0xef42},
    {"auto_stories", 0xe666},
    {"ballot", 0xe172},
    {"block", 0xe14b},
    {"bolt", 0xea0b},
    {"brightness_6", 0xe3ab},
    {"brightness_auto", 0xe1ab},
    {"build", 0xe869},
    {"call_split", 0xe0b6},
    {"check", 0xe5ca},
    {"check_circle", 0xe86c},
    {"check_circle_outline", 0xe92d},
    {"chevron_right", 0xe5cc},
    {"close", 0xe5cd},
    {"cloud_sync", 0xeb5a},
    {"colorize", 0xe3b8},
    {"compress", 0xe94d},
    {"computer", 0xe30a},
    {"construction", 0xea3c},
    {"content_copy", 0xe14d},
    {"contrast", 0xeb37},
    {"dashboard", 0xe871},
    {"dark_mode", 0xe51c},
    {"data_saver_off", 0xeff2},
    {"delete", 0xe872},
    {"delete_outline", 0xe92e},
    {"delete_sweep", 0xe16c},
    {"developer_board", 0xe30d},
    {"device_hub", 0xe335},
    {"devices", 0xe1b1},
    {"dns", 0xe875},
    {"double_arrow", 0xea50},
    {"download", 0xf090},
    {"drag_handle", 0xe25d},
    {"edit", 0xe3c9},
    {"error", 0xe000},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"file_upload", 0xe2c6},
    {"folder", 0xe2c7},
    {"gavel", 0xe90e},
    {"gps_fixed", 0xe1b3},
    {"history", 0xe889},
    {"home", 0xe88a},
    {"info", 0xe88e},
    {"info_outline", 0xe88f},
    {"key", 0xe73c},
    {"keyboard", 0xe312},
    {"language", 0xe894},
    {"light_mode", 0xe518},
    {"link", 0xe157},
    {"list", 0xe896},
    {"lock", 0xe897},
    {"memory", 0xe322},
    {"menu", 0xe5d2},
    {"more_horiz", 0xe5d3},
    {"more_vert", 0xe5d4},
    {"network_check", 0xe640},
    {"network_ping", 0xebca},
    {"open_in_new", 0xe89e},
    {"palette", 0xe40a},
    {"poll", 0xe801},
    {"polymer", 0xe8ab},
    {"power_settings_new", 0xe8ac},
    {"public", 0xe80b},
    {"qr_code", 0xef6b},
    {"recommend", 0xe9d2},
    {"redo", 0xe15a},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"replay", 0xe042},
    {"report_problem", 0xe8b2},
    {"restart_alt", 0xf053},
    {"rocket", 0xeba5},
    {"rocket_launch", 0xeb9b},
    {"save", 0xe161},
    {"save_as", 0xeb60},
    {"search", 0xe8b6},
    {"settings", 0xe8b8},
    {"shuffle", 0xe043},
    {"sort", 0xe164},
    {"sort_by_alpha", 0xe053},
    {"space_dashboard", 0xe66b},
    {"speed", 0xe9e4},
    {"square", 0xeb36},
    {"ssid_chart", 0xeb66},
    {"stacked_line_chart", 0xf22b},
    {"star", 0xe838},
    {"storage", 0xe1db},
    {"style", 0xe41d},
    {"sync", 0xe627},
    {"text_fields", 0xe262},
    {"timeline", 0xe922},
    {"timer", 0xe425},
    {"tune", 0xe429},
    {"undo", 0xe166},
    {"upload", 0xf09b},
    {"vertical_align_top", 0xe25a},
    {"view_carousel", 0xe8eb},
    {"view_timeline", 0xeb85},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"warning", 0xe002},
    {"water", 0xf084},
    {"wifi_tethering", 0xe1e2},
};

// The hash is filled from kIcons on the first call and only read afterwards. Names must be unique
// in kIcons: insert keeps the last of two equal names, while names() would list both.
const QHash<QString, char32_t>& iconTable() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (const IconEntry& entry : kIcons)
            t.insert(QString::fromLatin1(entry.name), entry.codePoint);
        return t;
    }();
    return table;
}

// The size is in pixels, not points, so the glyph matches the widget's own units. It is rounded to
// the nearest whole pixel, 23.5 giving 24, and raised to 1 when it rounds to 0 or less, because Qt
// does not accept such a pixel size.
QFont iconFont(double size) {
    QFont font(FontRegistry::iconFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    // Without this Qt may take a glyph the font lacks from some other font, and an unrelated
    // symbol would appear.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

}  // namespace

// An unknown name is accepted here and simply paints nothing later. The theme callback only has to
// repaint, since no colour is stored from the theme: paintEvent reads it afresh.
MaterialIcon::MaterialIcon(QString name, double size, QWidget* parent)
    : QWidget(parent), _name(std::move(name)), _size(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    AppTheme::dependOn(this, [this] { update(); });
}

void MaterialIcon::setName(const QString& name) {
    _name = name;
    update();
}

// updateGeometry tells the parent's layout that sizeHint has changed; a repaint alone would draw
// the new size in the old rectangle.
void MaterialIcon::setIconSize(double size) {
    _size = size;
    updateGeometry();
    update();
}

void MaterialIcon::setColor(std::optional<QColor> color) {
    _color = std::move(color);
    update();
}

// Rounds up where iconFont rounds to nearest, so the box is not smaller than the font's pixel
// size: 20.2 gives a 21 pixel box around a 20 pixel glyph.
QSize MaterialIcon::sizeHint() const {
    const int side = static_cast<int>(std::ceil(_size));
    return {side, side};
}

// The exact name is tried first, so "info_outline" finds its own entry. Only then is a style
// suffix cut off: "home_rounded" is looked up again as "home". At most one suffix is removed, and
// the comparison is case-sensitive.
std::optional<char32_t> MaterialIcon::codePoint(const QString& name) {
    const auto& table = iconTable();
    if (auto it = table.find(name); it != table.end())
        return it.value();
    for (const QLatin1String suffix :
         {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
        if (name.endsWith(suffix)) {
            if (auto it = table.find(name.chopped(suffix.size())); it != table.end())
                return it.value();
        }
    }
    return std::nullopt;
}

// Goes through kIcons rather than the hash, whose iteration order is arbitrary, so the list keeps
// the order of the table.
QList<QString> MaterialIcon::names() {
    QList<QString> out;
    for (const IconEntry& entry : kIcons)
        out.append(QString::fromLatin1(entry.name));
    return out;
}

void MaterialIcon::paint(QPainter& painter, const QRectF& rect, const QString& name, double size,
                         const QColor& color) {
    const std::optional<char32_t> code = codePoint(name);
    if (!code)
        return;
    // The caller's painter gets its font and pen back at the end. The early return above comes
    // before save, so the two calls stay paired.
    painter.save();
    painter.setFont(iconFont(size));
    painter.setPen(color);
    const char32_t glyph[] = {*code};
    // The length is passed because the array has no terminating zero. drawText centres the glyph
    // but does not scale it, so size alone decides how large it is.
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(glyph, 1));
    painter.restore();
}

void MaterialIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // value_or evaluates its argument first, so the theme is consulted even when _color is set.
    const QColor color =
        _color.value_or(AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface));
    paint(painter, rect(), _name, _size, color);
}

}  // namespace ostrune

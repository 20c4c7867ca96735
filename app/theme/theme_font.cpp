/*
 * Keeps a widget's font tied to a style through a small helper object that is a child of the
 * widget. The helper listens for theme changes through a link object and replaces that link when
 * the widget is shown or gets a new parent. Both paths end in apply, which sets the font if it
 * differs.
 */
#include "theme/theme_font.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "theme/app_theme.h"

namespace ostrune {

namespace {

// Owned by its widget and destroyed with it, so the plain _widget pointer does not outlive its
// target.
class ThemeFontFollower final : public QObject {
public:
    ThemeFontFollower(QWidget* widget, TextStyle TextTheme::*style, int sizeDelta)
        : QObject(widget), _widget(widget), _style(style), _sizeDelta(sizeDelta) {
        widget->installEventFilter(this);
        relink();
    }

    void setStyle(TextStyle TextTheme::*style, int sizeDelta) {
        _style = style;
        _sizeDelta = sizeDelta;
        // The theme being followed is the same, so the link can stay.
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _widget &&
            (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
            relink();
        // The event is passed on, so the widget still handles its own show and parent changes.
        return QObject::eventFilter(watched, event);
    }

private:
    // Follows the theme nearest the widget now; the one it followed before is dropped with its
    // link.
    void relink() {
        delete _link;
        _link = new QObject(this);
        InheritedScope<AppTheme>::dependOn(_widget, _link, [this] { apply(); });
        apply();
    }

    void apply() {
        const TextStyle& style = AppTheme::of(_widget).textTheme.*_style;
        // A delta of 0 skips adjustSize, which throws for a style without a size.
        const QFont font =
            (_sizeDelta == 0 ? style : TextStyleExtension::adjustSize(style, _sizeDelta)).toFont();
        // The theme changes every frame while its colours move; the font rarely does.
        if (_widget->font() != font)
            _widget->setFont(font);
    }

    QWidget* _widget;
    TextStyle TextTheme::*_style;
    int _sizeDelta;
    QPointer<QObject> _link;
};

}  // namespace

void followThemeFont(QWidget* widget, TextStyle TextTheme::*style, int sizeDelta) {
    // One helper per widget: a second would set its own style on each theme change and fight the
    // first.
    for (QObject* child : widget->children()) {
        if (auto* follower = dynamic_cast<ThemeFontFollower*>(child)) {
            follower->setStyle(style, sizeDelta);
            return;
        }
    }
    new ThemeFontFollower(widget, style, sizeDelta);
}

}  // namespace ostrune

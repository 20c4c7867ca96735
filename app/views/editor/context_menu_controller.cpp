/*
 * Shows a floating toolbar of editing commands over an editor and keeps it in step with the
 * selection. A call of show clears an earlier toolbar, creates the card in an overlay layer,
 * connects to the editor's signals and then calls build, which fills in the buttons and places the
 * card. Later changes of selection or text run build again, and it takes the toolbar down once
 * nothing is selected. A mouse press outside toolbar and editor takes it down too. Removal also
 * undoes the connections and the application-wide event filter.
 */
#include "views/editor/context_menu_controller.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "theme/theme_font.h"
#include "widgets/material/material_colors.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/overlay_layer.h"

namespace ostrune {

namespace {

constexpr int kToolbarGap = 8;
constexpr double kToolbarRadius = 8;
constexpr int kToolbarShadow = 6;

// A text button of the toolbar; it takes no focus, so the editor keeps its selection.
class ToolbarButton final : public QAbstractButton {
public:
    ToolbarButton(const QString& label, QWidget* colours, QWidget* parent)
        : QAbstractButton(parent), _colours(colours) {
        setText(label);
        setObjectName(QStringLiteral("toolbar_") + label);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        followThemeFont(this, &TextTheme::labelLarge);
    }

    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 24, 40};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Colours come from the editor, as the button lives in the overlay; once the editor is
        // gone the pointer is null and the button uses its own.
        const ColorRoles& roles = materialRoles(_colours ? _colours.data() : this);
        QPainter p(this);
        if (underMouse() || isDown())
            p.fillRect(rect(), withAlpha(roles.onSurface, isDown() ? 0.12 : 0.08));
        p.setPen(roleColor(roles.onSurface));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPointer<QWidget> _colours;
};

// The toolbar's card: the editor's surface-container colour with a soft shadow.
class ToolbarEntry final : public QWidget {
public:
    ToolbarEntry(QWidget* colours, QWidget* parent) : QWidget(parent), _colours(colours) {
        setObjectName(QStringLiteral("selectionToolbar"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kToolbarShadow, kToolbarShadow, kToolbarShadow, kToolbarShadow);
        row->setSpacing(0);
    }

    // The visible part. A widget can't paint beyond its own rectangle, so 6 on each side is left
    // for the shadow, and place has to allow for it.
    QRect card() const {
        return rect().adjusted(kToolbarShadow, kToolbarShadow, -kToolbarShadow, -kToolbarShadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorRoles& roles = materialRoles(_colours ? _colours.data() : this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card()), kToolbarRadius, kToolbarRadius);
        paintElevationShadow(p, shape, 3, QColor::fromRgba(roles.shadow));
        p.setClipPath(shape);
        p.fillPath(shape, roleColor(roles.surfaceContainer));
        // The outline is centred on the path, so with the clip still on its outer half would be
        // cut off.
        p.setClipping(false);
        p.setPen(QPen(roleColor(roles.outlineVariant), 1));
        p.drawPath(shape);
    }

private:
    QPointer<QWidget> _colours;
};

}  // namespace

ContextMenuControllerImpl::ContextMenuControllerImpl(bool readOnly, QObject* parent)
    : QObject(parent), _readOnly(readOnly) {}

ContextMenuControllerImpl::~ContextMenuControllerImpl() {
    _removeOverLayEntry();
}

QList<ToolbarItem> ContextMenuControllerImpl::itemsFor(QsciScintilla* editor) const {
    QList<ToolbarItem> items;
    const AppLocalizations texts;
    const bool selected = editor->hasSelectedText();
    if (selected)
        items.append({texts.copy(), [editor] { editor->copy(); }});
    if (!_readOnly)
        items.append({texts.paste(), [editor] { editor->paste(); }});
    if (selected && !_readOnly)
        items.append({texts.cut(), [editor] { editor->cut(); }});
    if (selected) {
        int fromLine = 0, fromIndex = 0, toLine = 0, toIndex = 0;
        editor->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
        // Line and index count characters, while SCI_GETLENGTH gives bytes, so both ends are
        // turned into byte positions first. In a text of 10 bytes a selection from 0 to 10 gets no
        // entry for selecting all, as 10 < 10 is false.
        const long from = editor->positionFromLineIndex(fromLine, fromIndex);
        const long to = editor->positionFromLineIndex(toLine, toIndex);
        const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (to - from < length)
            items.append({texts.selectAll(), [editor] { editor->selectAll(); }});
    }
    return items;
}

void ContextMenuControllerImpl::show(ToolbarAnchors anchors, QWidget* context,
                                     QsciScintilla* editor) {
    // Must come first: it also drops the connections to an earlier editor and sets _justShown for
    // the build below.
    _removeOverLayEntry();
    _anchors = anchors;
    _editor = editor;
    _entry = new ToolbarEntry(editor, OverlayLayer::of(context));
    _connections << connect(editor, &QsciScintilla::selectionChanged, this,
                            &ContextMenuControllerImpl::build);
    _connections << connect(editor, &QsciScintilla::textChanged, this,
                            &ContextMenuControllerImpl::build);
    // Installed before build, because build may remove the toolbar at once, for instance in a
    // read-only editor with no selection, and that removal takes the filter off again.
    qApp->installEventFilter(this);
    build();
}

void ContextMenuControllerImpl::build() {
    if (!_entry || !_editor)
        return;
    // The first build after show may go without a selection, so that an editable editor can offer
    // paste alone; from the next build on, an empty selection closes the toolbar.
    if (_justShown) {
        _justShown = false;
    } else if (!_editor->hasSelectedText()) {
        _removeOverLayEntry();
        return;
    }
    const QList<ToolbarItem> items = itemsFor(_editor);
    if (items.isEmpty()) {
        _removeOverLayEntry();
        return;
    }
    QLayout* row = _entry->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ToolbarItem& item : items) {
        auto* button = new ToolbarButton(item.label, _editor, _entry);
        connect(button, &QAbstractButton::clicked, this, [this, action = item.onPressed] {
            action();
            _removeOverLayEntry();
        });
        row->addWidget(button);
    }
    place();
}

void ContextMenuControllerImpl::place() {
    QWidget* layer = _entry->parentWidget();
    _entry->adjustSize();
    const QSize size = _entry->sizeHint();
    // Centred on the anchor and kept inside the layer: with anchor x 50 and width 200, 50 - 100 =
    // -50 becomes 0. The inner max covers a layer narrower than the toolbar, as std::clamp needs
    // an upper bound not below the lower one.
    const int x = std::clamp(_anchors.primary.x() - size.width() / 2, 0,
                             std::max(0, layer->width() - size.width()));
    // The gap is measured from the card, so the shadow margin is given back. With a height of 52
    // and an anchor at 100, y is 46 and the card ends at 46 + 52 - 6 = 92, 8 above the anchor.
    int y = _anchors.primary.y() - size.height() - kToolbarGap + kToolbarShadow;
    if (y < 0) {
        const QPoint below = _anchors.secondary.value_or(QPoint());
        y = below.y() + kToolbarGap - kToolbarShadow;
    }
    _entry->setGeometry(QRect(QPoint(x, y), size));
    _entry->show();
    _entry->raise();
}

void ContextMenuControllerImpl::_removeOverLayEntry() {
    for (const QMetaObject::Connection& c : std::as_const(_connections))
        disconnect(c);
    _connections.clear();
    if (_entry) {
        qApp->removeEventFilter(this);
        // Later: the entry may be in the middle of its own click.
        _entry->hide();
        _entry->deleteLater();
    }
    _entry = nullptr;
    _justShown = true;
}

QStringList ContextMenuControllerImpl::labels() const {
    QStringList labels;
    if (!_entry)
        return labels;
    for (auto* button : _entry->findChildren<QAbstractButton*>())
        labels << button->text();
    return labels;
}

bool ContextMenuControllerImpl::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events of the whole application, also those sent to objects that aren't
    // widgets, hence the type check before the cast. It only watches: the base class's result is
    // passed on, so the press still reaches its target.
    if (event->type() == QEvent::MouseButtonPress && _entry && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool onToolbar = widget == _entry || _entry->isAncestorOf(widget);
        const bool onEditor = _editor && (widget == _editor || _editor->isAncestorOf(widget));
        // A click in the editor moves its selection, which decides; elsewhere it goes at once.
        if (!onToolbar && !onEditor)
            _removeOverLayEntry();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ostrune

#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QsciScintilla;
class QWidget;

namespace ostrune {

// Where the selection toolbar goes, in the coordinates of the window: above the primary anchor
// when it fits, else below the secondary one.
struct ToolbarAnchors {
    QPoint primary;
    std::optional<QPoint> secondary;
};

// One button of the toolbar.
struct ToolbarItem {
    QString label;
    std::function<void()> onPressed;
};

// The toolbar over a selection of the editor: Copy, Paste, Cut and Select all as they apply,
// on the window's overlay layer. It follows the editor's selection and text while shown and
// goes after an action, when the selection empties or on a click outside the editor and it.
class ContextMenuControllerImpl final : public QObject {
    Q_OBJECT
public:
    explicit ContextMenuControllerImpl(bool readOnly, QObject* parent = nullptr);
    ~ContextMenuControllerImpl() override;

    // Removes any toolbar shown and shows a new one for editor on context's window.
    void show(ToolbarAnchors anchors, QWidget* context, QsciScintilla* editor);
    void _removeOverLayEntry();

    bool isShown() const { return !_entry.isNull(); }
    // The toolbar as it is now, null while none is shown.
    QWidget* entry() const { return _entry; }
    bool justShown() const { return _justShown; }
    // The labels of the buttons shown.
    QStringList labels() const;
    // What editor offers now, in order.
    QList<ToolbarItem> itemsFor(QsciScintilla* editor) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void place();

    bool _readOnly;
    bool _justShown = true;
    ToolbarAnchors _anchors;
    QPointer<QWidget> _entry;
    QPointer<QsciScintilla> _editor;
    QList<QMetaObject::Connection> _connections;
};

}  // namespace ostrune

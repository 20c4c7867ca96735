#pragma once

// Small pieces the beginner sheets share: a test button that shows a spinner while testing,
// plain-text labels, and a guard that turns a testing flag off on every way out.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "custom/ui/look/glyph.h"
#include "theme/text_theme.h"
#include "widgets/material/material_style.h"

class QPushButton;

namespace ostrune {

class CircularProgress;
class MaterialButton;

// A button with an optional glyph or icon that, while testing, reads busyText with a small
// spinner and takes no press.
class SheetTestButton final : public QWidget {
    Q_OBJECT
public:
    struct Icon {
        std::optional<OstruneGlyphType> glyph;
        // A Material icon's name, when no glyph is given.
        QString materialName;
    };

    SheetTestButton(ButtonKind kind, QString idleText, QString busyText, Icon icon,
                    QWidget* parent = nullptr);

    void setTesting(bool testing);
    // Off: the press does nothing.
    void setAction(std::function<void()> action);
    bool isTesting() const { return _testing; }
    MaterialButton* button() const { return _button; }
    CircularProgress* spinner() const { return _spinner; }

private:
    void refresh();

    ButtonKind _kind;
    QString _idle;
    QString _busy;
    Icon _icon;
    bool _testing = false;
    std::function<void()> _action;
    MaterialButton* _button;
    CircularProgress* _spinner;
};

namespace beginner {

// A plain-text label that keeps its own colour when a card around it hands its foreground down.
class SheetLabel final : public QLabel {
    Q_OBJECT
public:
    SheetLabel(const QString& text, std::optional<QColor> color, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    std::optional<QColor> _color;
};

// A label that shows text as plain text in style.
QLabel* sheetLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr,
                   bool wrap = true);
// One line cut with an ellipsis at the right.
class ElidedSheetLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedSheetLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return _full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refit();
    QString _full;
    // A text set while hidden is fitted once shown, at its real width.
    bool _unfitted = false;
};
// A centred, wrapped text in the body style.
QWidget* centredSheetText(const QString& text, QWidget* parent = nullptr);

}  // namespace beginner

// Sets a flag of an object back to false when it goes out of scope, unless the object is gone.
template <typename T>
class SheetTestingGuard {
public:
    SheetTestingGuard(T* owner, void (T::*reset)()) : _owner(owner), _reset(reset) {}
    ~SheetTestingGuard() {
        if (_owner)
            (_owner.data()->*_reset)();
    }
    SheetTestingGuard(const SheetTestingGuard&) = delete;
    SheetTestingGuard& operator=(const SheetTestingGuard&) = delete;

private:
    QPointer<T> _owner;
    void (T::*_reset)();
};

}  // namespace ostrune

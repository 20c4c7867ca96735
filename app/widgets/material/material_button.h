/*
 * Gives each button look its own class over a common base. The base constructor does all the setup
 * from the kind it receives, and the derived classes add no state or behaviour, only a fixed kind.
 * Code that knows the look only at run time can use the base directly.
 */
#pragma once

#include <QPushButton>

#include "widgets/material/material_style.h"

namespace ostrune {

// A push button in one of the five looks; clicks, Space and Enter come from QPushButton.
class MaterialButton : public QPushButton {
    Q_OBJECT
public:
    MaterialButton(ButtonKind kind, const QString& text, QWidget* parent = nullptr);

    // There is no setter: the kind is also copied into a property at construction, and a change
    // would have to update both.
    ButtonKind kind() const { return _kind; }
    // Compact: 32 high, 8 of padding at the sides.
    void setCompact(bool compact);
    bool isCompact() const;

private:
    ButtonKind _kind;
};

class FilledButton final : public MaterialButton {
    Q_OBJECT
public:
    explicit FilledButton(const QString& text, QWidget* parent = nullptr)
        : MaterialButton(ButtonKind::filled, text, parent) {}
};

class TonalButton final : public MaterialButton {
    Q_OBJECT
public:
    explicit TonalButton(const QString& text, QWidget* parent = nullptr)
        : MaterialButton(ButtonKind::tonal, text, parent) {}
};

class OutlinedButton final : public MaterialButton {
    Q_OBJECT
public:
    explicit OutlinedButton(const QString& text, QWidget* parent = nullptr)
        : MaterialButton(ButtonKind::outlined, text, parent) {}
};

class TextButton final : public MaterialButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& text, QWidget* parent = nullptr)
        : MaterialButton(ButtonKind::text, text, parent) {}
};

class ElevatedButton final : public MaterialButton {
    Q_OBJECT
public:
    explicit ElevatedButton(const QString& text, QWidget* parent = nullptr)
        : MaterialButton(ButtonKind::elevated, text, parent) {}
};

}  // namespace ostrune

#pragma once

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

#include "common/async.h"
#include "theme/inherited_scope.h"
#include "widgets/dialog/dialog_choice.h"
#include "widgets/dialog/form_field.h"
#include "widgets/list/list_tile.h"
#include "widgets/material/radio_button.h"
#include "widgets/material/radio_group.h"

namespace ostrune {

class OpenContainerBase;

// What a tap on a row does, by the kind of its delegate.
enum class DelegateKind { plain, input, options, open, toggle, radio };

// Edits a text in an InputDialog. onChanged gets the entered text, the reset value, or none when
// the dialog was cancelled or dismissed: it is called in every case.
struct InputDelegate {
    QString title;
    QString value;
    std::optional<QString> suffix;
    std::function<void(std::optional<QString>)> onChanged;
    TextValidator validator;
    std::optional<QString> resetValue;
};

// Picks one value in an OptionsDialog. The options may hold the absent value (a "Default"
// entry). onChanged is called in every case: with the chosen option (none for the absent one)
// and dismissed clear, or with none and dismissed set when the dialog was closed without a
// choice.
template <typename T>
struct OptionsDelegate {
    QString title;
    QList<std::optional<T>> options;
    std::optional<T> value;
    std::function<QString(const std::optional<T>&)> textBuilder;
    std::function<void(std::optional<T> value, bool dismissed)> onChanged;
};

// Opens a page: the row grows into it in the narrow view; in the wide view it is pushed as a
// full page. onResult gets what the page was closed with, none for nothing.
struct OpenDelegate {
    std::function<QWidget*()> page;
    std::optional<double> maxWidth;
    bool blur = true;
    std::function<void(std::optional<std::any>)> onResult;
};

// A switch in the trailing place; a tap on the row reports the negation of value.
struct SwitchDelegate {
    bool value = false;
    std::function<void(bool)> onChanged;
};

// A radio for value in the leading place, taking its selection and handler from the RadioGroup
// provided above the row.
template <typename T>
struct RadioDelegate {
    T value;
    std::function<void()> onTap;
};

// Provides a RadioGroup to the radio rows below a widget.
template <typename T>
struct RadioGroupScope {
    RadioGroup<T>* group = nullptr;
    bool operator==(const RadioGroupScope&) const = default;

    static void provide(QWidget* widget, RadioGroup<T>* group) {
        InheritedScope<RadioGroupScope>::provide(widget, RadioGroupScope{group});
    }
    static RadioGroup<T>* of(const QWidget* widget) {
        const RadioGroupScope* scope = InheritedScope<RadioGroupScope>::maybeOf(widget);
        return scope ? scope->group : nullptr;
    }
};

struct ListItemProps {
    // Handed to the tile as its object name.
    QString key;
    QWidget* leading = nullptr;
    // Required.
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    // None: 16 left and right; switch rows 16 left and 8 right.
    std::optional<QMargins> contentPadding;
    TileTitleAlignment titleAlignment = TileTitleAlignment::center;
    QWidget* trailing = nullptr;
    std::optional<int> horizontalTitleGap;
    int minVerticalPadding = 12;
    std::optional<int> minHeight;
    // Run on tap, only in a plain row.
    std::function<void()> onTap;
};

template <typename T>
QCoro::Task<DialogChoice<T>> showOptionsDialog(
    QString title, QList<std::optional<T>> options, std::optional<T> value,
    std::function<QString(const std::optional<T>&)> textBuilder);

// A settings row: a tile whose tap does what its delegate's kind says.
class ListItem : public QWidget {
    Q_OBJECT
public:
    explicit ListItem(ListItemProps props, QWidget* parent = nullptr);
    ListItem(ListItemProps props, InputDelegate delegate, QWidget* parent = nullptr);
    ListItem(ListItemProps props, OpenDelegate delegate, QWidget* parent = nullptr);
    ListItem(ListItemProps props, SwitchDelegate delegate, QWidget* parent = nullptr);
    template <typename T>
    ListItem(ListItemProps props, OptionsDelegate<T> delegate, QWidget* parent = nullptr);
    template <typename T>
    ListItem(ListItemProps props, RadioDelegate<T> delegate, QWidget* parent = nullptr);

    DelegateKind kind() const { return _kind; }
    ListTile* tile() const { return _tile; }
    // The delegate's switch or radio; null for other kinds.
    QAbstractButton* control() const { return _control; }
    // The container around an open row's tile.
    OpenContainerBase* container() const { return _container; }
    // What a tap on the row does.
    void tap();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The tile with the row's fields; leading and trailing replace the row's own when given.
    ListTile* buildTile(const ListItemProps& props, std::function<void()> onTap,
                        QWidget* leading = nullptr, QWidget* trailing = nullptr);
    void place(QWidget* content);
    void openAction(const OpenDelegate& delegate);

    DelegateKind _kind = DelegateKind::plain;
    ListTile* _tile = nullptr;
    QAbstractButton* _control = nullptr;
    OpenContainerBase* _container = nullptr;
    std::function<void()> _onTap;
    // Joins the enclosing radio group once the row is in the tree.
    std::function<void()> _joinGroup;
};

template <typename T>
ListItem::ListItem(ListItemProps props, OptionsDelegate<T> delegate, QWidget* parent)
    : QWidget(parent), _kind(DelegateKind::options) {
    _onTap = [delegate = std::move(delegate)] {
        detach(
            [](OptionsDelegate<T> d) -> QCoro::Task<> {
                auto shown = showOptionsDialog<T>(d.title, d.options, d.value, d.textBuilder);
                const DialogChoice<T> choice = co_await std::move(shown);
                if (d.onChanged)
                    d.onChanged(choice.value, choice.dismissed);
            }(delegate),
            QStringLiteral("options row"));
    };
    place(buildTile(props, [this] { tap(); }));
}

template <typename T>
ListItem::ListItem(ListItemProps props, RadioDelegate<T> delegate, QWidget* parent)
    : QWidget(parent), _kind(DelegateKind::radio) {
    auto* radio = new RadioButton;
    radio->setToggleable(true);
    radio->setCompact(true);
    _control = radio;
    _onTap = delegate.onTap;
    const bool reacts = static_cast<bool>(_onTap);
    QPointer<RadioButton> guard(radio);
    _joinGroup = [this, guard, value = delegate.value] {
        if (RadioGroup<T>* group = RadioGroupScope<T>::of(this); group && guard)
            group->add(guard, value);
    };
    place(buildTile(props, reacts ? std::function<void()>([this] { tap(); }) : nullptr, radio));
}

}  // namespace ostrune

// Options rows open it; it lists radio rows.
#include "widgets/list/options_dialog.h"

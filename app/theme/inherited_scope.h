#pragma once

// A value provided on a widget and found by every widget below it, like the localisation scope:
// walk the parent chain to the nearest provider. Dependants may ask to hear of changes.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <typeinfo>
#include <utility>

namespace ostrune {

// A provided value's holder: a child of the widget that provides it, found through a table
// keyed by that widget rather than a dynamic property, whose read costs a name search through
// the widget's class properties at every level of every walk. The walk itself still follows the
// live parent chain, so a widget moved under another provider sees that one at once; a holder
// leaves the table when it goes, with its widget.
class ScopeHolderBase : public QObject {
    Q_OBJECT
public:
    // kind names the provided type; it must outlive the holder.
    ScopeHolderBase(QWidget* owner, const char* kind);
    ~ScopeHolderBase() override;

    // The holder of kind that widget itself provides, or null.
    static ScopeHolderBase* on(const QWidget* widget, const char* kind);

signals:
    void changed();

private:
    const QWidget* _owner;
    const char* _kind;
};

template <typename T>
class InheritedScope {
public:
    // Makes root and everything below it see value; dependants hear of it when it differs.
    static void provide(QWidget* root, T value) {
        if (Holder* holder = ownHolder(root)) {
            if (holder->value == value)
                return;
            holder->value = std::move(value);
            emit holder->changed();
            return;
        }
        new Holder(root, std::move(value));
    }

    // The same, but root's value is always replaced and its dependants hear of it only when
    // shouldNotify(previous, next) holds: a scope with a notification rule of its own.
    template <typename Rule>
    static void provide(QWidget* root, T value, Rule shouldNotify) {
        if (Holder* holder = ownHolder(root)) {
            const bool notify = shouldNotify(std::as_const(holder->value), std::as_const(value));
            holder->value = std::move(value);
            if (notify)
                emit holder->changed();
            return;
        }
        new Holder(root, std::move(value));
    }

    // The value of the nearest provider at or above widget, or null.
    static const T* maybeOf(const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (const Holder* holder = ownHolder(w))
                return &holder->value;
        }
        return nullptr;
    }

    // Calls onChange, with dependant as its context, each time the nearest provider's value
    // changes. False when there is no provider above it.
    static bool dependOn(QWidget* dependant, std::function<void()> onChange) {
        return dependOn(dependant, dependant, std::move(onChange));
    }
    // The same from the provider nearest from, for the lifetime of context: a widget that
    // provides the scope itself listens to the one above it this way.
    static bool dependOn(const QWidget* from, QObject* context, std::function<void()> onChange) {
        for (const QWidget* w = from; w; w = w->parentWidget()) {
            if (Holder* holder = ownHolder(w)) {
                QObject::connect(holder, &ScopeHolderBase::changed, context, std::move(onChange));
                return true;
            }
        }
        return false;
    }

    // True when widget itself provides the scope.
    static bool provides(const QWidget* widget) { return ownHolder(widget) != nullptr; }

private:
    class Holder final : public ScopeHolderBase {
    public:
        Holder(QWidget* owner, T v) : ScopeHolderBase(owner, kind()), value(std::move(v)) {}
        T value;
    };

    // The same text in every module that instantiates the scope, whatever the address.
    static const char* kind() { return typeid(T).name(); }

    static Holder* ownHolder(const QWidget* widget) {
        return static_cast<Holder*>(ScopeHolderBase::on(widget, kind()));
    }
};

}  // namespace ostrune

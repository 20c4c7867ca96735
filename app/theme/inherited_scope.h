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

class ScopeHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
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
        auto* holder = new Holder(root, std::move(value));
        root->setProperty(propertyName(), QVariant::fromValue(static_cast<QObject*>(holder)));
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
        auto* holder = new Holder(root, std::move(value));
        root->setProperty(propertyName(), QVariant::fromValue(static_cast<QObject*>(holder)));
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
        Holder(QObject* parent, T v) : ScopeHolderBase(parent), value(std::move(v)) {}
        T value;
    };

    static const char* propertyName() {
        static const QByteArray name = QByteArray("_ostrune_scope_") + typeid(T).name();
        return name.constData();
    }

    static Holder* ownHolder(const QWidget* widget) {
        const QVariant holder = widget->property(propertyName());
        if (!holder.isValid())
            return nullptr;
        return static_cast<Holder*>(holder.value<QObject*>());
    }
};

}  // namespace ostrune

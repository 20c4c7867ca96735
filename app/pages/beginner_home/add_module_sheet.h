#pragma once

// The sheet that offers the modules the beginner home does not show: each card inert, with a
// small round button over its top-right corner that adds it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "models/beginner_home_props.h"

namespace ostrune {

class Grid;

namespace rx {
class Container;
}

// The modules that could still be added, as the page last computed them.
class BeginnerAddableModules final : public QObject {
    Q_OBJECT
public:
    const QList<BeginnerHomeModule>& value() const { return _value; }
    void set(QList<BeginnerHomeModule> value);

signals:
    void changed();

private:
    QList<BeginnerHomeModule> _value;
};

// One offered card with its add button overhanging the corner by 8; the button is a real child,
// so its outer part takes clicks too.
class _BeginnerModuleOffer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverhang = 8;
    static constexpr int kButtonSize = 24;

    _BeginnerModuleOffer(QWidget* card, std::function<void()> onAdd, QWidget* parent = nullptr);
    QWidget* addButton() const { return _button; }
    QWidget* card() const { return _card; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _card;
    QWidget* _button;
};

class _AddBeginnerModuleModal final : public QWidget {
    Q_OBJECT
public:
    _AddBeginnerModuleModal(BeginnerAddableModules* modules, rx::Container& container,
                            std::function<void(BeginnerHomeModule)> onAdd,
                            QWidget* parent = nullptr);
    const QList<BeginnerHomeModule>& shown() const { return _shown; }
    _BeginnerModuleOffer* offerOf(BeginnerHomeModule module) const;

private:
    void rebuild(const QList<BeginnerHomeModule>& modules);

    QPointer<BeginnerAddableModules> _modules;
    rx::Container& _container;
    std::function<void(BeginnerHomeModule)> _onAdd;
    Grid* _grid;
    QList<BeginnerHomeModule> _shown;
    QList<_BeginnerModuleOffer*> _offers;
};

}  // namespace ostrune

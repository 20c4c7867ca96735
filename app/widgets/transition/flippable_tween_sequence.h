#pragma once

#include <QList>
#include <memory>

#include "theme/motion/tween.h"

namespace ostrune {

// Tweens laid end to end over 0..1, each over its share of the summed weights. flipped() has the
// same tweens in the same order with the weights in reverse order, for running backwards.
template <typename V>
class FlippableTweenSequence {
public:
    struct Item {
        Tween<V> tween;
        double weight;
    };

    explicit FlippableTweenSequence(QList<Item> items) : _items(std::move(items)) {
        for (const Item& item : _items)
            _total += item.weight;
    }

    const QList<Item>& items() const { return _items; }

    V transform(double t) const {
        Q_ASSERT(!_items.isEmpty());
        t = std::clamp(t, 0.0, 1.0);
        double start = 0.0;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            const double end = start + _items[i].weight / _total;
            if (t < end || i == _items.size() - 1)
                return evaluate(_items[i].tween, end > start ? (t - start) / (end - start) : 1.0);
            start = end;
        }
        return evaluate(_items.back().tween, 1.0);
    }

    // Built on first use and kept.
    const FlippableTweenSequence& flipped() const {
        if (!_flipped) {
            QList<Item> items = _items;
            for (qsizetype i = 0; i < items.size(); ++i)
                items[i].weight = _items[_items.size() - 1 - i].weight;
            _flipped = std::make_shared<FlippableTweenSequence>(std::move(items));
        }
        return *_flipped;
    }

private:
    static V evaluate(const Tween<V>& tween, double t) {
        // A constant stays exact at every point.
        if (tween.begin() == tween.end())
            return tween.begin();
        return tween.transform(std::clamp(t, 0.0, 1.0));
    }

    QList<Item> _items;
    double _total = 0.0;
    mutable std::shared_ptr<FlippableTweenSequence> _flipped;
};

}  // namespace ostrune

#pragma once

// A single-subscription stream: items, errors and an end, delivered on the UI thread in the
// order they were added. Items added before anybody listens are kept and handed to the first
// listener (on the next turn of the event loop, so listen() never calls back into its caller).

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "vessix/one_shot.h"

namespace ostrune {

template <typename T>
class Stream : public std::enable_shared_from_this<Stream<T>> {
public:
    using OnData = std::function<void(const T&)>;
    using OnError = std::function<void(const QString&)>;
    using OnDone = std::function<void()>;

    class Subscription {
    public:
        explicit Subscription(std::weak_ptr<Stream> stream) : _stream(std::move(stream)) {}
        // Stops delivery at once; whatever is still queued is dropped.
        void cancel() {
            if (auto s = _stream.lock())
                s->cancel();
        }

    private:
        std::weak_ptr<Stream> _stream;
    };

    static std::shared_ptr<Stream> create() { return std::shared_ptr<Stream>(new Stream()); }

    void add(T value) { enqueue(Event{std::in_place_index<0>, std::move(value)}); }
    void addError(QString error) { enqueue(Event{std::in_place_index<1>, std::move(error)}); }
    void close() {
        if (_closed)
            return;
        enqueue(Event{std::in_place_index<2>, std::monostate{}});
        _closed = true;
    }

    bool isClosed() const { return _closed; }
    bool hasListener() const { return _listening; }

    std::shared_ptr<Subscription> listen(OnData onData, OnError onError = {}, OnDone onDone = {}) {
        if (_listening)
            throw std::logic_error("Stream has already been listened to");
        _listening = true;
        _onData = std::move(onData);
        _onError = std::move(onError);
        _onDone = std::move(onDone);
        if (!_queue.empty()) {
            _flushPosted = true;
            std::weak_ptr<Stream> weak = this->shared_from_this();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto s = weak.lock()) {
                        s->_flushPosted = false;
                        s->drain();
                    }
                },
                Qt::QueuedConnection);
        }
        return std::make_shared<Subscription>(this->weak_from_this());
    }

    // Completes once the end has reached the listener; at once when it never will (nobody
    // listens, or the listener cancelled).
    QCoro::Task<> done() {
        auto self = this->shared_from_this();
        if (!_listening || _cancelled || _doneSignal.isCompleted())
            co_return;
        auto wait = _doneSignal.wait();
        co_await std::move(wait);
    }

private:
    using Event = std::variant<T, QString, std::monostate>;

    Stream() = default;

    void enqueue(Event event) {
        if (_closed || _cancelled)
            return;
        _queue.push_back(std::move(event));
        if (_listening && !_flushPosted)
            drain();
    }

    void cancel() {
        if (_cancelled)
            return;
        _cancelled = true;
        _queue.clear();
        _doneSignal.complete();
    }

    void drain() {
        if (_draining)
            return;  // an add() from inside a callback is delivered after it returns
        auto self = this->shared_from_this();
        _draining = true;
        while (!_queue.empty() && !_cancelled) {
            Event event = std::move(_queue.front());
            _queue.pop_front();
            if (event.index() == 0) {
                if (_onData)
                    _onData(std::get<0>(event));
            } else if (event.index() == 1) {
                if (_onError)
                    _onError(std::get<1>(event));
            } else {
                if (_onDone)
                    _onDone();
                _doneSignal.complete();
            }
        }
        _draining = false;
    }

    std::deque<Event> _queue;
    OnData _onData;
    OnError _onError;
    OnDone _onDone;
    OneShot _doneSignal;
    bool _listening = false;
    bool _cancelled = false;
    bool _closed = false;
    bool _draining = false;
    bool _flushPosted = false;
};

}  // namespace ostrune

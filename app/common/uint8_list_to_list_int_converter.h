#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <stdexcept>

namespace ostrune {

// Passes byte chunks on as lists of integers (0 to 255), one list per chunk: nothing is
// buffered, split or joined. The core channel puts it in front of its UTF-8 decoder.
class Uint8ListToListIntConverter {
public:
    struct OutputSink {
        std::function<void(QList<int>)> add;
        std::function<void()> close;
    };

    class InputSink {
    public:
        explicit InputSink(OutputSink output) : _output(std::move(output)) {}

        void add(const QByteArray& chunk) {
            if (_closed)
                throw std::logic_error("Cannot add to a closed sink");
            _output.add(convert(chunk));
        }

        // Closing the input closes the output once.
        void close() {
            if (_closed)
                return;
            _closed = true;
            if (_output.close)
                _output.close();
        }

    private:
        OutputSink _output;
        bool _closed = false;
    };

    static QList<int> convert(const QByteArray& chunk) {
        QList<int> list;
        list.reserve(chunk.size());
        for (char byte : chunk)
            list.append(static_cast<unsigned char>(byte));
        return list;
    }

    InputSink startChunkedConversion(OutputSink output) const {
        return InputSink(std::move(output));
    }
};

inline constexpr Uint8ListToListIntConverter uint8ListToListIntConverter{};

}  // namespace ostrune

#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace ostrune {

// A malformed order key, or bounds given in the wrong order.
class OrderKeyError : public std::runtime_error {
public:
    explicit OrderKeyError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// Fractional order keys over a base-62 alphabet: texts that sort in plain character order, with
// a new key always possible strictly between two others. Moving an item rewrites one row only.
class Indexing {
public:
    static const QString digits;
    static const QString smallestInteger;

    // A key strictly between a and b (either may be absent). Throws OrderKeyError.
    QString generateKeyBetween(const std::optional<QString>& a,
                               const std::optional<QString>& b) const;
    // count ascending keys for a list that has none yet: "a0", "a1", ...
    QStringList generateNKeysBetween(int count) const;

private:
    static int _getIntegerLength(QChar head);
    static QString _getIntegerPart(const QString& key);
    static void _validateOrderKey(const QString& key);
    static void _validateInteger(const QString& integer);
    static std::optional<QString> _incrementInteger(const QString& integer);
    static std::optional<QString> _decrementInteger(const QString& integer);
    static QString _midpoint(const QString& a, const std::optional<QString>& b);
};

const Indexing& indexing();

}  // namespace ostrune

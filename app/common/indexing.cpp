/*
 * Builds text keys that sort by plain character comparison. A key is an integer part, whose first
 * letter fixes its length, followed by an optional fraction that must not end in '0'.
 * generateKeyBetween validates its bounds, splits them, and prefers a bare integer part, which
 * keeps keys short; where none fits between the bounds it extends the fraction through _midpoint.
 * All of this relies on digits being listed in ascending character order.
 */
#include "common/indexing.h"

namespace ostrune {

const QString Indexing::digits =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString Indexing::smallestInteger = QStringLiteral("A00000000000000000000000000");

namespace {

int digitValue(QChar c) {
    return static_cast<int>(Indexing::digits.indexOf(c));
}

// Keys are not checked for foreign characters, so a digit value can fall outside the alphabet;
// such a position yields nothing rather than reading out of bounds.
QString digitAt(int value) {
    if (value < 0 || value >= Indexing::digits.size())
        return {};
    return Indexing::digits.at(value);
}

QString pair(const QString& a, const QString& b) {
    return a + QStringLiteral(", ") + b;
}

[[noreturn]] void failOrder(const QString& a, const QString& b) {
    throw OrderKeyError(QStringLiteral("Second order key must be greater than the first: ") +
                        pair(a, b));
}

}  // namespace

const Indexing& indexing() {
    static const Indexing instance;
    return instance;
}

int Indexing::_getIntegerLength(QChar head) {
    const char16_t c = head.unicode();
    // The length counts the head itself: 'a' gives 2 and 'z' 27, while 'Z' gives 2 and 'A' 27.
    // Integer parts thus grow longer in both directions away from the step between 'Z' and 'a'.
    if (c >= u'a' && c <= u'z')
        return c - 95;
    if (c >= u'A' && c <= u'Z')
        return 92 - c;
    throw OrderKeyError(QStringLiteral("Invalid order key head: ") + head);
}

QString Indexing::_getIntegerPart(const QString& key) {
    // An empty key has no head; it is simply an invalid key.
    if (key.isEmpty())
        throw OrderKeyError(QStringLiteral("Invalid order key: "));
    const int length = _getIntegerLength(key.at(0));
    if (length > key.size())
        throw OrderKeyError(QStringLiteral("Invalid order key: ") + key);
    return key.left(length);
}

void Indexing::_validateOrderKey(const QString& key) {
    // Nothing sorts before this integer part, so as a bare key it would leave no room in front;
    // with a fraction behind it, it is accepted.
    if (key == smallestInteger)
        throw OrderKeyError(QStringLiteral("Invalid order key: ") + key);
    const QString integer = _getIntegerPart(key);
    const QStringView fraction = QStringView(key).mid(integer.size());
    if (!fraction.isEmpty() && fraction.back() == u'0') {
        throw OrderKeyError(QStringLiteral("Invalid order key: ") + key);
    }
}

void Indexing::_validateInteger(const QString& integer) {
    if (integer.isEmpty() || _getIntegerLength(integer.at(0)) != integer.size()) {
        throw OrderKeyError(QStringLiteral("Invalid integer part of order key: ") + integer);
    }
}

std::optional<QString> Indexing::_incrementInteger(const QString& integer) {
    _validateInteger(integer);
    const QChar head = integer.at(0);
    QStringList digs;
    for (qsizetype i = 1; i < integer.size(); ++i)
        digs.append(integer.at(i));
    bool carry = true;
    for (qsizetype i = digs.size() - 1; carry && i >= 0; --i) {
        const int d = digitValue(digs[i].at(0)) + 1;
        // The highest digit wraps to '0' and carries on to the left: "b0z" becomes "b10".
        if (d == digits.size()) {
            digs[i] = digits.at(0);
        } else {
            digs[i] = digitAt(d);
            carry = false;
        }
    }
    if (!carry)
        return head + digs.join(QString());
    // Every digit wrapped, so the head moves up and the length follows it: "Zz" becomes "a0", "az"
    // becomes "b00", and "Xzzz" shortens to "Y00".
    if (head == u'Z')
        return QStringLiteral("a") + digits.at(0);
    if (head == u'z')
        return std::nullopt;
    const QChar next(head.unicode() + 1);
    if (next > u'a') {
        digs.append(digits.at(0));
    } else {
        digs.removeLast();
    }
    return next + digs.join(QString());
}

std::optional<QString> Indexing::_decrementInteger(const QString& integer) {
    _validateInteger(integer);
    const QChar head = integer.at(0);
    QStringList digs;
    for (qsizetype i = 1; i < integer.size(); ++i)
        digs.append(integer.at(i));
    bool borrow = true;
    for (qsizetype i = digs.size() - 1; borrow && i >= 0; --i) {
        const int d = digitValue(digs[i].at(0)) - 1;
        // Mirrors the increment: '0' becomes the highest digit and borrows from the left, so "b10"
        // becomes "b0z" and, once the head has to move, "b00" becomes "az".
        if (d == -1) {
            digs[i] = digits.back();
        } else {
            digs[i] = digitAt(d);
            borrow = false;
        }
    }
    if (!borrow)
        return head + digs.join(QString());
    if (head == u'a')
        return QStringLiteral("Z") + digits.back();
    if (head == u'A')
        return std::nullopt;
    const QChar previous(head.unicode() - 1);
    if (previous < u'Z') {
        digs.append(digits.back());
    } else {
        digs.removeLast();
    }
    return previous + digs.join(QString());
}

// Returns a fraction strictly between a and b, an absent b meaning no upper bound. Neither may end
// in '0', since "1" and "10" would be equal in value with nothing between them.
QString Indexing::_midpoint(const QString& a, const std::optional<QString>& b) {
    if (b && a >= *b)
        failOrder(a, *b);
    if (a.endsWith(u'0') || (b && b->endsWith(u'0'))) {
        throw OrderKeyError(QStringLiteral("Trailing zeros are not allowed: ") +
                            pair(a, b.value_or(QStringLiteral("null"))));
    }
    if (b) {
        // Common prefix, reading a as padded with zeros.
        qsizetype n = 0;
        while (n < b->size() && (n < a.size() ? a.at(n) : QChar(u'0')) == b->at(n))
            ++n;
        // Shared leading digits are kept and only the rest is split: "" and "01" share a '0',
        // leaving "" and "1".
        if (n > 0)
            return b->left(n) + _midpoint(a.mid(n), b->mid(n));
    }
    const int dA = a.isEmpty() ? 0 : digitValue(a.at(0));
    const int dB = (b && !b->isEmpty()) ? digitValue(b->at(0)) : static_cast<int>(digits.size());
    // With a gap between the first digits one digit is enough: an empty a and no b give (0 + 62 +
    // 1) / 2 = 31, the digit 'V'.
    if (dB - dA > 1)
        return digitAt((dA + dB + 1) / 2);
    // The first digits are adjacent from here on. A longer b leaves room at its own first digit:
    // "1" and "25" give "2".
    if (b && b->size() > 1)
        return b->left(1);
    // Keeping a's digit already stays below b, so the rest needs no upper bound: "1" and "2" give
    // "1V".
    return digitAt(dA) + _midpoint(a.mid(1), std::nullopt);
}

QString Indexing::generateKeyBetween(const std::optional<QString>& a,
                                     const std::optional<QString>& b) const {
    if (a)
        _validateOrderKey(*a);
    if (b)
        _validateOrderKey(*b);
    if (a && b && *a >= *b)
        failOrder(*a, *b);
    if (!a && !b)
        return QStringLiteral("a") + digits.at(0);

    if (!a) {
        const QString ib = _getIntegerPart(*b);
        const QString fb = b->mid(ib.size());
        if (ib == smallestInteger)
            return ib + _midpoint(QString(), fb);
        // b has a fraction, so its bare integer part sorts before it: "a0V" gives "a0".
        if (ib < *b)
            return ib;
        // b is a bare integer above the smallest one, so a predecessor exists.
        return _decrementInteger(ib).value();
    }

    const QString ia = _getIntegerPart(*a);
    const QString fa = a->mid(ia.size());
    if (!b) {
        const auto i = _incrementInteger(ia);
        // Only the largest integer part has no successor; the fraction grows instead.
        return i ? *i : ia + _midpoint(fa, std::nullopt);
    }

    const QString ib = _getIntegerPart(*b);
    const QString fb = b->mid(ib.size());
    if (ia == ib)
        return ia + _midpoint(fa, fb);
    // b's integer is greater, so ia has a successor.
    const auto i = _incrementInteger(ia);
    // "a0" and "a2" give "a1", but between "a0" and "a1" the successor is not below b, so the
    // result is "a0V".
    return i && *i < *b ? *i : ia + _midpoint(fa, std::nullopt);
}

QStringList Indexing::generateNKeysBetween(int count) const {
    QStringList keys;
    if (count < 1)
        return keys;
    keys.reserve(count);
    keys.append(generateKeyBetween(std::nullopt, std::nullopt));
    for (int i = 1; i < count; ++i)
        keys.append(generateKeyBetween(keys.back(), std::nullopt));
    return keys;
}

}  // namespace ostrune

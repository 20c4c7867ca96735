/*
 * Looks up the text shown for a key from its USB HID usage. The table is built once, on the first
 * lookup, and only read after that. Keyboard-page keys are stored with page and usage joined in
 * one number, so A is 0x00070004.
 */
#include "platform/keyboard_key_ext.h"

#include <QHash>

namespace ostrune::KeyboardKeyExt {

namespace {

constexpr qint64 keyboardPage = 0x00070000;

QHash<qint64, QString> makeKeyLabels() {
    QHash<qint64, QString> labels;
    for (int i = 0; i < 26; ++i)
        labels.insert(keyboardPage | (0x04 + i), QString(QChar(u'A' + i)));
    // In usage order 0 follows 9: 0x1e is "1", 0x26 is "9", and "0" at 0x27 needs its own insert.
    for (int i = 0; i < 9; ++i)
        labels.insert(keyboardPage | (0x1e + i), QString(QChar(u'1' + i)));
    labels.insert(keyboardPage | 0x27, QStringLiteral("0"));
    // Left and right modifiers share one text, so 0xe0 and 0xe4 both read "CTRL" and a label
    // cannot be turned back into one usage.
    const std::pair<int, const char16_t*> rows[] = {
        {0x28, u"ENTER"},    {0x29, u"ESCAPE"},   {0x2a, u"BACKSPACE"}, {0x2b, u"TAB"},
        {0x2c, u"SPACE"},    {0x2d, u"-"},        {0x2e, u"="},         {0x2f, u"["},
        {0x30, u"]"},        {0x31, u"\\"},       {0x33, u";"},         {0x34, u"\""},
        {0x35, u"`"},        {0x36, u","},        {0x37, u"."},         {0x38, u"/"},
        {0x39, u"CAPSLOCK"}, {0x4a, u"HOME"},     {0x4b, u"PAGEUP"},    {0x4c, u"DELETE"},
        {0x4d, u"END"},      {0x4e, u"PAGEDOWN"}, {0x4f, u"\u2192"},    {0x50, u"\u2190"},
        {0x51, u"\u2193"},   {0x52, u"\u2191"},   {0xe0, u"CTRL"},      {0xe4, u"CTRL"},
        {0xe1, u"SHIFT"},    {0xe5, u"SHIFT"},    {0xe2, u"ALT"},       {0xe6, u"ALT"},
        {0xe3, u"\u2318"},   {0xe7, u"\u2318"},
    };
    for (const auto& [usage, text] : rows)
        labels.insert(keyboardPage | usage, QString::fromUtf16(text));
    // Twelve usages in a row: 0x3a gives F1, 0x45 gives F12.
    for (int i = 0; i < 12; ++i)
        labels.insert(keyboardPage | (0x3a + i), QStringLiteral("F%1").arg(i + 1));
    // Fn lies outside the keyboard page.
    labels.insert(0x00000012, QStringLiteral("FN"));
    return labels;
}

}  // namespace

QString label(qint64 hidUsage) {
    static const QHash<qint64, QString> labels = makeKeyLabels();
    return labels.value(hidUsage, QStringLiteral("Unknown"));
}

}  // namespace ostrune::KeyboardKeyExt

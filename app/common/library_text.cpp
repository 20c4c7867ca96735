/*
 * Decodes UTF-8 through plain fromUtf8, and only text that starts with a byte-order mark through a
 * decoder told to keep it.
 */
#include "common/library_text.h"

#include <QStringDecoder>

namespace ostrune {

QString fromUtf8Text(QByteArrayView utf8) {
    if (!utf8.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

}  // namespace ostrune

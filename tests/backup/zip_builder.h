/*
 * Collects entry descriptions and lays them out in memory as an archive: a local header, name and
 * payload for each entry, then the central directory, then the end record. Both headers of an
 * entry are filled from the same values, so a false size or checksum is told the same way in both
 * places. Nothing compares a description with its data, and the file on disk is written only by
 * write().
 */
#pragma once

// Writes ZIP files byte by byte, so tests can make archives that no archiver would: names with
// NUL or "..", wrong sizes, the encryption bit, odd methods and file types.

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <stdexcept>

namespace ostrune::test {

// The defaults describe a well-formed regular file, so a test sets only the field it wants to be
// wrong.
struct ZipEntrySpec {
    QByteArray name;
    QByteArray data;                 // content before compression
    quint16 method = 0;              // 0 stored, 8 deflate (compressed here), anything else raw
    quint16 flags = 0x0800;          // general-purpose flags; UTF-8 names by default
    quint32 mode = 0100644;          // Unix mode, the upper half of the external attributes
    qint64 declaredSize = -1;        // uncompressed size in the headers; -1: the real size
    qint64 compressedOverride = -1;  // stored bytes to keep; -1: all of them
    bool wrongCrc = false;
};

// Raw deflate (no zlib header) of data.
inline QByteArray rawDeflate(const QByteArray& data) {
    z_stream zs{};
    // The negative window size asks zlib for raw deflate with a 32 KB window and no header or
    // checksum around it, which is the form that ZIP entries hold.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray out;
    // deflateBound gives the worst case, so a single call with Z_FINISH has room for everything.
    // Any result other than Z_STREAM_END is therefore an error.
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Called before the result is checked, so the zlib state is freed on the failing path as well.
    // total_out can still be read afterwards.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(static_cast<qsizetype>(zs.total_out));
    return out;
}

class ZipBuilder {
public:
    ZipBuilder& add(ZipEntrySpec spec) {
        _entries.append(std::move(spec));
        return *this;
    }
    ZipBuilder& file(const QByteArray& name, const QByteArray& data, quint16 method = 0) {
        ZipEntrySpec spec;
        spec.name = name;
        spec.data = data;
        spec.method = method;
        return add(spec);
    }

    QByteArray bytes() const {
        QByteArray out;
        QByteArray central;
        for (const ZipEntrySpec& e : _entries) {
            QByteArray payload = e.method == 8 ? rawDeflate(e.data) : e.data;
            // The cut comes after compression, and the headers then give the shortened length. The
            // next entry is still found where it should be, but this one's data ends early.
            if (e.compressedOverride >= 0)
                payload.truncate(e.compressedOverride);
            // ZIP takes the checksum over the uncompressed data. Flipping its lowest bit is sure
            // to give a wrong one.
            const quint32 crc =
                static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()),
                                           static_cast<uInt>(e.data.size()))) ^
                (e.wrongCrc ? 1u : 0u);
            const quint32 size =
                static_cast<quint32>(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
            // Taken before the local header is appended, because the central directory has to
            // point at the start of that header.
            const quint32 offset = static_cast<quint32>(out.size());

            // put32 writes the low byte first, so the signature comes out as the bytes 50 4b 03
            // 04.
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, e.method);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, static_cast<quint32>(payload.size()));
            put32(out, size);
            put16(out, static_cast<quint16>(e.name.size()));
            put16(out, 0);
            out.append(e.name);
            out.append(payload);

            put32(central, 0x02014b50);
            put16(central, (3 << 8) | 20);  // made on Unix
            put16(central, 20);
            put16(central, e.flags);
            put16(central, e.method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, static_cast<quint32>(payload.size()));
            put32(central, size);
            put16(central, static_cast<quint16>(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            // Unix readers expect the mode in the upper 16 bits: 0100644 is 0x81a4 and becomes
            // 0x81a40000. The type bits go along, so a test can declare a link or a device.
            put32(central, e.mode << 16);
            put32(central, offset);
            central.append(e.name);
        }
        const quint32 centralOffset = static_cast<quint32>(out.size());
        out.append(central);
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<quint16>(_entries.size()));
        put16(out, static_cast<quint16>(_entries.size()));
        put32(out, static_cast<quint32>(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    void write(const QString& path) const {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("zip");
        f.write(bytes());
    }

private:
    static void put16(QByteArray& b, quint32 v) {
        b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    static void put32(QByteArray& b, quint32 v) {
        put16(b, v & 0xffff);
        put16(b, v >> 16);
    }

    QList<ZipEntrySpec> _entries;
};

}  // namespace ostrune::test

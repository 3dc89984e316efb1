// Fixture files and the movie reader for the window tests.
#include "TestSupport.h"

#include "ea/ByteOrder.h"

#include <QFile>

#include <stdexcept>

namespace {

// Writes value as four little-endian bytes through ea::StoreLE32, so every multi-byte field of the
// fixtures has the same byte order whatever the host is.
void Put32(QByteArray& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    ea::StoreLE32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

void Put16(QByteArray& out, std::uint16_t value)
{
    std::uint8_t bytes[2];
    ea::StoreLE16(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 2);
}

void PutId(QByteArray& out, const std::string& id)
{
    // Copies exactly four bytes of id, with no size field after them.
    out.append(id.data(), 4);
}

// id, size, data and the pad byte that keeps RIFF chunks word-aligned.
void PutChunk(QByteArray& out, const std::string& id, const QByteArray& data)
{
    PutId(out, id);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
    // The size field keeps the true payload length, so a 3-byte payload takes 8 + 3 + 1 = 12 bytes
    // in the file.
    if (data.size() % 2 != 0)
        out.append('\0');
}

void PutList(QByteArray& out, const std::string& type, const QByteArray& body)
{
    PutId(out, "LIST");
    // The list size counts the four-byte type plus the body, not the id and size before it: a
    // 100-byte body gives 104.
    Put32(out, static_cast<std::uint32_t>(body.size() + 4));
    PutId(out, type);
    out.append(body);
}

} // namespace

QByteArray AviFixture::Bytes() const
{
    QByteArray avih;
    // Microseconds per frame as 1000000 * scale / rate in 64 bits: the defaults 1 and 15 give
    // 66666. A rate of 0 divides by 1 instead, and a scale of 0 writes 0.
    Put32(avih, scale == 0 ? 0 : static_cast<std::uint32_t>(1000000ull * scale / (rate == 0 ? 1 : rate)));
    // The other thirteen avih fields, in order: two zeros, flags 0x10, length, a zero, one stream,
    // the buffer size, width, height and four zeros, for 14 words or 56 bytes.
    for (std::uint32_t value : {0u, 0u, 0x10u, length, 0u, 1u, suggestedBufferSize, std::uint32_t{width},
                                std::uint32_t{height}, 0u, 0u, 0u, 0u})
        Put32(avih, value);

    QByteArray strh;
    PutId(strh, "vids");
    PutId(strh, handler);
    // Together with the two ids and the four 16-bit frame bounds, these ten words make the 56-byte
    // strh. Here a rate of 0 is written as it is.
    for (std::uint32_t value : {0u, 0u, 0u, scale, rate, 0u, length, suggestedBufferSize, 0xFFFFFFFFu, 0u})
        Put32(strh, value);
    for (std::uint16_t value : {std::uint16_t{0}, std::uint16_t{0}, width, height})
        Put16(strh, value);

    QByteArray strf;
    // These 40 bytes are three words, two halves, the handler id and five words; 320 by 240 gives
    // an image size of 230400.
    for (std::uint32_t value : {40u, std::uint32_t{width}, std::uint32_t{height}})
        Put32(strf, value);
    Put16(strf, 1);
    Put16(strf, 24);
    PutId(strf, handler);
    for (std::uint32_t value : {std::uint32_t{width} * height * 3u, 0u, 0u, 0u, 0u})
        Put32(strf, value);

    QByteArray strl;
    PutChunk(strl, "strh", strh);
    PutChunk(strl, "strf", strf);
    QByteArray hdrl;
    PutChunk(hdrl, "avih", avih);
    PutList(hdrl, "strl", strl);

    QByteArray movi;
    QByteArray idx1;
    // Every chunk gets an index entry, whatever its id. Offsets count from the "movi" type, so the
    // first chunk is at 4; after the 4-byte "key0", which takes 12 bytes, the next is at 16.
    for (const Chunk& chunk : chunks) {
        PutId(idx1, chunk.id);
        Put32(idx1, chunk.key ? 16u : 0u);
        Put32(idx1, static_cast<std::uint32_t>(movi.size() + 4));
        Put32(idx1, static_cast<std::uint32_t>(chunk.data.size()));
        PutChunk(movi, chunk.id, chunk.data);
    }

    QByteArray body;
    PutId(body, "AVI ");
    PutList(body, "hdrl", hdrl);
    PutList(body, "movi", movi);
    PutChunk(body, "idx1", idx1);

    QByteArray file;
    PutId(file, "RIFF");
    // The RIFF size covers the body, which starts with the "AVI " form type.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file.append(body);
    return file;
}

QByteArray AudioFixture::Bytes() const
{
    QByteArray file;
    // The head is always 16 bytes: id, the size 16, the marker and four zero bytes. The chunks
    // after it carry payload + 8 as their size and get no pad byte.
    PutId(file, firstId);
    Put32(file, 16);
    file.append(marker);
    file.append(QByteArray(4, '\0'));
    for (const auto& [id, payload] : chunks) {
        PutId(file, id);
        Put32(file, static_cast<std::uint32_t>(payload.size() + 8));
        file.append(payload);
    }
    return file;
}

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // Throws when the file cannot be opened or when fewer bytes are written than given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

QStringList ChunkIds(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList ids;
    qsizetype at = 0;
    // Each 8-byte head adds its id even when its size is bad. A size below 8 stops the walk, since
    // it could not move forward. The defaults give sizes 16, 12, 14 and 8, which end exactly at
    // byte 50, so no "<truncated>" is added. A size past the end, or a tail shorter than 8 bytes,
    // adds it.
    while (at + 8 <= bytes.size()) {
        const auto* head = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
        const std::uint32_t size = ea::LoadLE32(head + 4);
        ids.append(QString::fromLatin1(bytes.constData() + at, 4));
        if (size < 8)
            break;
        at += size;
    }
    if (at != bytes.size())
        ids.append(QStringLiteral("<truncated>"));
    return ids;
}

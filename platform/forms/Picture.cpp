/*
 * Loads a BMP in two stages: the raw bytes are checked against their own headers, and only then
 * does Qt decode them. Every failure ends in nullopt, and every success in the same RGB32 format,
 * so callers need not handle others.
 */
#include "platform/forms/Picture.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace vornic::forms {
namespace {

constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;
constexpr int kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;  // the old OS/2 header: 16-bit width and height
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// The casts go through uint8_t because a plain char may be signed, and a byte of FF would then
// spill ones into the upper bits. Callers check the length first.
uint32_t U16(const QByteArray& d, int at) {
    return static_cast<uint8_t>(d[at]) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1]))
                                             << 8;
}
uint32_t U32(const QByteArray& d, int at) {
    return U16(d, at) | U16(d, at + 2) << 16;
}

// Checks the headers before the decoder sees the data, so that a lying header can neither
// make it allocate a huge picture nor hand back a half-filled one.
bool HeaderIsSound(const QByteArray& data) {
    // These 26 bytes cover every read made for the short header, the last being at 24 and 25.
    if (data.size() < kFileHeaderBytes + static_cast<int>(kCoreHeaderBytes)) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint64_t pixelOffset = U32(data, 10);
    const uint32_t infoSize = U32(data, kFileHeaderBytes);
    // Added in 64 bits, so a huge infoSize cannot wrap round and pass.
    if (infoSize < kCoreHeaderBytes ||
        kFileHeaderBytes + static_cast<uint64_t>(infoSize) > static_cast<uint64_t>(data.size()))
        return false;
    int64_t width, height;
    uint32_t bitsPerPixel, compression = kBiRgb;
    if (infoSize == kCoreHeaderBytes) {
        width = U16(data, 18);
        height = U16(data, 20);
        bitsPerPixel = U16(data, 24);
    } else {
        if (infoSize < 40) return false;
        width = static_cast<int32_t>(U32(data, 18));
        height = static_cast<int32_t>(U32(data, 22));
        bitsPerPixel = U16(data, 28);
        compression = U32(data, 30);
    }
    height = std::llabs(height);  // negative: stored top-down
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return false;
    if (bitsPerPixel == 0 || bitsPerPixel > 32) return false;
    // Only uncompressed rows have a size that can be computed; other kinds are left to the
    // decoder.
    if (compression == kBiRgb || compression == kBiBitfields || compression == kBiAlphaBitfields) {
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
        // so 12 bytes instead of 9.
        const uint64_t stride = ((static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
        if (pixelOffset + stride * static_cast<uint64_t>(height) >
            static_cast<uint64_t>(data.size()))
            return false;  // truncated
    }
    return true;
}

}  // namespace

std::optional<QImage> LoadPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Checked before readAll, which would take the whole file into memory.
    if (file.size() > kMaxFileBytes) return std::nullopt;
    const QByteArray data = file.readAll();
    if (!HeaderIsSound(data)) return std::nullopt;
    QImage image;
    if (!image.loadFromData(data, "BMP") || image.isNull()) return std::nullopt;
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) return std::nullopt;
    return rgb;
}

}  // namespace vornic::forms

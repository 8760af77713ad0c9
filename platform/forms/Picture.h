#pragma once
// Bitmap pictures read from files.

#include <QImage>
#include <QString>
#include <optional>

namespace vornic::forms {

// Neither side of a picture may exceed this; a larger header is taken for a corrupt file.
inline constexpr int kMaxPictureSide = 16384;

// Reads a Windows bitmap file into a 32-bit RGB image. Nothing (and no partial picture) when
// the file is missing or unreadable, is not a bitmap, is shorter than its header says, or
// claims absurd dimensions.
std::optional<QImage> LoadPicture(const QString& path);

}  // namespace vornic::forms

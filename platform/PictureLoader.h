// Background pictures for the stage: chosen by the file's extension (.bmp through Qt's
// BMP reader; .jpg and .jpeg through our own libjpeg decoder), decoded no larger than
// needed to cover the stage, and refused with a clear Chinese message when they are bad.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <stdexcept>

namespace tovrani {

// A picture that cannot be loaded; the text names the file and says why, in Chinese.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads the picture at `file`. A JPEG is decoded with DCT scaling at the smallest scale
// whose size still covers `cover` in both directions (an empty `cover` means full size),
// turned by its EXIF orientation. Throws PictureError for an unknown extension, a missing
// or unreadable file, a picture claiming more than 100 megapixels, or undecodable data.
// A JPEG with corrupt data that still decodes shows what was decoded.
QImage LoadPicture(const QString& file, QSize cover = {});
// The same for a path that stays the system's bytes (a name need not be UTF-8).
QImage LoadPicture(const std::filesystem::path& file, QSize cover = {});

// The same for bytes already in memory (the built-in picture); `name` is used in messages
// and its extension chooses the reader.
QImage LoadPictureData(const QByteArray& data, const QString& name, QSize cover = {});

// The most pixels (width × height) a picture may have; a header that claims more is refused
// before anything is allocated for it.
inline constexpr qint64 kMaxPicturePixels = 100'000'000;

// Throws PictureError naming `name` when a picture of width × height pixels is over
// kMaxPicturePixels.
void CheckPictureSize(const QString& name, qint64 width, qint64 height);

}  // namespace tovrani

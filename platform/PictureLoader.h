// Background pictures for the stage: chosen by the file's extension (.bmp, .jpg, .jpeg, .png), read
// by Qt's own image readers, decoded no larger than needed to cover the stage, and refused with
// one clear Chinese sentence when they are bad, too big for memory, or damaged.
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

// Loads the picture at `file`, turned by its EXIF orientation and reduced to CoverSize(shown
// size, `cover`) (an empty `cover` means full size). Throws PictureError for an unknown
// extension, a missing or unreadable file, a picture that would take more than
// kMostPictureMemory to decode, or data that is not a whole, sound picture: a damaged or cut
// JPEG is refused rather than shown half grey.
QImage LoadPicture(const QString& file, QSize cover = {});
// The same for a path that stays the system's bytes (a name need not be UTF-8).
QImage LoadPicture(const std::filesystem::path& file, QSize cover = {});

// The same for bytes already in memory (the built-in picture); `name` is used in messages
// and its extension chooses the reader.
QImage LoadPictureData(const QByteArray& data, const QString& name, QSize cover = {});

// The size a picture of `picture` size is decoded to for a stage of `cover` size: the smallest
// with the picture's proportions that still covers `cover` in both directions (the stage then
// stretches it). A picture no larger than that, or an empty `cover`, keeps its own size.
QSize CoverSize(QSize picture, QSize cover);

// How a picture's data is laid out, as far as the memory for decoding it goes.
enum class PictureCoding {
  kWhole,      // BMP: decoded at full size, then reduced
  kReducible,  // sequential JPEG: decoded straight at n/8 of its size, a few rows at a time
  kBuffered,   // progressive JPEG: the same, but every coefficient of the whole picture is held
};

// The bytes that decoding a picture of `picture` size for `cover` takes: the image the reader
// allocates (4 bytes a pixel), and for a buffered JPEG its coefficients (2 bytes a sample).
qint64 DecodingBytes(QSize picture, QSize cover, PictureCoding coding, int components = 3);

// The most memory a picture may take to decode: a 108-megapixel phone photo fits many times
// over when it is reduced for the screen, and a BMP of that size fits whole.
inline constexpr qint64 kMostPictureMemory = qint64{1} << 30;

// Qt's process-wide limit on one image read (QImageReader::setAllocationLimit, in megabytes),
// set once at start-up: whatever CheckPictureSize lets through stays within it.
inline constexpr int kPictureAllocationLimitMb = int(kMostPictureMemory >> 20);

// Throws PictureError naming `name` and its size when decoding it would take more than
// kMostPictureMemory (see DecodingBytes).
void CheckPictureSize(const QString& name, QSize picture, QSize cover, PictureCoding coding,
                      int components = 3);

}  // namespace tovrani

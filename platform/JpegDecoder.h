// Our own libjpeg decoder for .jpg and .jpeg pictures, used by PictureLoader. JpegGuard.c owns
// the only setjmp: each libjpeg call goes through one of its functions, which answers with a
// plain status, so that a libjpeg error never jumps over a C++ frame. JpegDecoder.cpp picks the
// DCT scale, turns CMYK into RGB and applies the EXIF orientation; the pure decisions are
// declared here so that the tests can call them directly.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <span>

extern "C" {
#endif

/* One decompression and its error state, owned by JpegGuard.c. Each function below that
   returns int answers 1 on success and 0 when libjpeg gave up; the reason is then in
   TovraniJpegMessage(), and the only thing left to do is TovraniJpegDestroy(). */
typedef struct TovraniJpeg TovraniJpeg;
struct jpeg_decompress_struct;

TovraniJpeg* TovraniJpegCreate(void);
void TovraniJpegDestroy(TovraniJpeg* jpeg);
/* Reads the header from memory or from an open file (which stays the caller's), keeping the
   APP1 markers for the EXIF orientation. */
int TovraniJpegOpenMemory(TovraniJpeg* jpeg, const unsigned char* data, unsigned long size);
int TovraniJpegOpenFile(TovraniJpeg* jpeg, FILE* file);
/* The libjpeg state, for reading the header and setting the output parameters between
   opening and starting. */
struct jpeg_decompress_struct* TovraniJpegInfo(TovraniJpeg* jpeg);
int TovraniJpegStart(TovraniJpeg* jpeg);
/* Decodes every output row into `first`, rows `stride` bytes apart; `*rows` tells how many
   rows were written, also when libjpeg gives up half way. */
int TovraniJpegReadRows(TovraniJpeg* jpeg, unsigned char* first, size_t stride, unsigned* rows);
const char* TovraniJpegMessage(const TovraniJpeg* jpeg);
/* How many warnings (corrupt data, premature end) libjpeg gave and we let pass. */
long TovraniJpegWarnings(const TovraniJpeg* jpeg);

#ifdef __cplusplus
}

namespace tovrani {

// Decodes a JPEG held in memory or in an open file; see LoadPicture for `cover`. Throws
// PictureError naming `name`.
QImage DecodeJpeg(const QByteArray& data, const QString& name, QSize cover);
QImage DecodeJpegFile(FILE* file, const QString& name, QSize cover);

// The orientation (1..8) in an APP1 marker's payload ("Exif\0\0" and a TIFF block, either byte
// order); 1 when the payload is not EXIF, has no orientation, or is damaged.
int ExifOrientation(std::span<const unsigned char> app1);

// The size a picture of `stored` size shows at after turning it by `orientation`: orientations
// 5 to 8 swap width and height.
QSize OrientedSize(QSize stored, int orientation);

// `image` turned and mirrored as the EXIF orientation says, so that it shows upright.
QImage ApplyOrientation(const QImage& image, int orientation);

// The DCT scale, in eighths (1..8), for decoding a picture that shows at `picture` size: the
// smallest one whose output still covers `cover` in both directions. An empty `cover`, or a
// picture too small to cover it, gives 8 (full size).
int ChooseDctScale(QSize picture, QSize cover);

}  // namespace tovrani
#endif

// The check-in page's address as a QR code that a phone in the hall reads off the screen:
// encoded by Nayuki's QR Code generator and drawn here, black on white, every module a square
// of whole device pixels so the projector shows sharp edges at any scale factor.
#pragma once

#include <QImage>
#include <QString>

namespace tovrani {

// The modules the QR code of `text` (as UTF-8) spans on a side, its quiet zone of
// kQrQuietModules on each side included; 0 when the text is too long for any QR code.
int QrCodeSide(const QString& text);

// White modules around the code, which a reader needs to find it against the background.
inline constexpr int kQrQuietModules = 4;

// Device pixels of one module when a code of `side` modules (quiet zone included) is drawn
// within `mostDevicePixels`: the largest whole number that fits, 0 when not even one does.
int QrModulePixels(int side, int mostDevicePixels);

// The QR code of `text` as the largest square of whole-pixel modules that fits within
// `mostDevicePixels` device pixels, with `devicePixelRatio` set so that it takes
// size() / devicePixelRatio logical pixels; drawn at a position of whole device pixels it
// stays sharp. Error correction is at least medium, raised where the code's size allows.
// A null image when the text is too long (QrCodeSide is 0) or the room too small for one
// device pixel a module; the caller says which.
QImage RenderQrCode(const QString& text, int mostDevicePixels, qreal devicePixelRatio);

}  // namespace tovrani

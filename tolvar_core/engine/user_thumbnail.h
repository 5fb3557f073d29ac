#pragma once

#include <QByteArray>
#include <QtGlobal>

// Pictures come from clients: an image announcing more pixels than this is
// refused before it is decoded, so a small file cannot make the server
// allocate gigabytes.
constexpr qint64 DefaultMaxUserPicturePixels = 50000000;

// The 64 × 64 JPEG of the encoded image, stretched to the square; empty when
// the bytes are no image, its size cannot be read or it exceeds maxPixels.
QByteArray makeUserThumbnail(const QByteArray &imageData, qint64 maxPixels = DefaultMaxUserPicturePixels);

#pragma once
// The JPEG engine of PictureDecoder, on libjpeg-turbo.

#include "PictureEngine.h"

#include <memory>

std::unique_ptr<PictureEngine> makeJpegEngine(PictureState& shared);

// The bytes every JPEG engine of the process has handed to libjpeg so far, counted again each time it
// takes them up again after waiting for more: what reading pictures has cost, for a test to compare with
// their size.
qint64 jpegBytesHanded();

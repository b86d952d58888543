#pragma once
// The JPEG engine of PictureDecoder, on libjpeg-turbo.

#include "PictureEngine.h"

#include <memory>

std::unique_ptr<PictureEngine> makeJpegEngine(PictureState& shared);

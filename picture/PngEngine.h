#pragma once
// The PNG engine of PictureDecoder, on libpng.

#include "PictureEngine.h"

#include <memory>

std::unique_ptr<PictureEngine> makePngEngine(PictureState& shared);

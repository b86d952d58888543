#pragma once
// The orientation a camera records in a JPEG's Exif block (1 to 8). The decoder's rows go where it puts
// them as they are made (RowScaler).

#include <cstddef>

// The orientation in an Exif block (a TIFF header and its first directory), 1 when it has none.
int exifOrientation(const unsigned char* tiff, size_t size);
// Whether the orientation turns the picture a quarter.
bool turnsAQuarter(int orientation);

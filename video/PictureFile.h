#pragma once

#include <string>

class CGWorld;

// Reads the first picture of an image file (any still format libavformat's image reader
// knows: PNG, JPEG, BMP, PPM, ...) and scales it into the whole of `image`, which must be
// initialised. Only local files are read. False when the file cannot be read or decoded.
bool LoadPictureFile(const std::string& path, CGWorld& image);

// Writes `image` as an 8-bit RGB PNG file; false on any failure.
bool SavePngFile(const CGWorld& image, const std::string& path);

// The moving test picture: colour bars with a white square that travels one step per frame.
void DrawTestPattern(CGWorld& image, int frameIndex);

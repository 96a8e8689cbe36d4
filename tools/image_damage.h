#pragma once

#include <string>

// Why the JPEG or PNG file at path is damaged (cut short, or its picture data corrupt), in a
// few words; empty when it is whole or in another format. OpenCV's decoders return what they
// could decode of a damaged JPEG as if it were the picture, so a file is checked with the
// format's own library first. A JPEG is damaged when its decoder warns about the picture data
// (not about its metadata); a PNG when its decoder fails (its warnings are about ancillary
// chunks, such as colour profiles, that many good files get wrong).
std::string imageDamage(const std::string& path);

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in memory for a video input: 32 bits a pixel in the byte order X, R, G, B (the X
// byte is unused), rows from the top, bytesPerRow() bytes apart. A new buffer is black, so no
// byte of it is ever undefined.
class PixelBuffer {
public:
    PixelBuffer(int width, int height)
        : width_(std::max(width, 0)), height_(std::max(height, 0)), bytes_(size_t(width_) * 4 * size_t(height_), 0)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return width_ * 4; }
    uint8_t *row(int y) { return bytes_.data() + size_t(y) * size_t(bytesPerRow()); }
    const uint8_t *row(int y) const { return bytes_.data() + size_t(y) * size_t(bytesPerRow()); }

private:
    int width_;
    int height_;
    std::vector<uint8_t> bytes_;
};

#pragma once
// Image files made in memory for tests and benchmarks: ordinary ones of each kind read, and
// hostile ones (sizes far beyond their data, damaged tables, kinds not read).
#include <cstdint>
#include <string>
#include <vector>

namespace orlu::test::image_files {

// PNG of BGRA pixels, 8 bits a sample, or 16 (`deep`).
std::string png(int width, int height, const std::vector<uint8_t>& bgra, bool deep = false);
// A grey PNG of that size, every pixel 0, written row by row: a few hundred kilobytes for
// 10000 x 10000 pixels.
std::string png_of_zeros(uint32_t width, uint32_t height);
// JPEG of BGRA pixels through TurboJPEG.
std::string jpeg(int width, int height, const std::vector<uint8_t>& bgra, bool progressive = false, bool grey = false);
// The same file with the size in its frame header replaced, the data left as it was.
std::string with_jpeg_size(std::string file, uint16_t width, uint16_t height);
// A JPEG that ends inside a Huffman table declaring more codes than a table holds.
std::string jpeg_with_overfull_huffman_table();
// GIF of palette indices with a palette of `colours` (RGB triples); `transparent` marks one.
std::string gif(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& colours,
                int transparent = -1);
// A GIF announcing a canvas and one picture of that size, with `data_bytes` of LZW data.
std::string gif_announcing(uint16_t width, uint16_t height, size_t data_bytes);
// A valid 16-bit binary PGM.
std::string pgm16(int width, int height);
// An uncompressed BMP; `bits` 1, 4, 8 (palette of `palette` BGRX entries), 16 (5-6-5 masks),
// 24 or 32 (masks); `rows` are the file's rows as stored, padding included.
std::string bmp(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& rows,
                const std::vector<uint8_t>& palette = {});

// Noise: pixels that compress badly.
std::vector<uint8_t> noise_bgra(int width, int height, uint32_t seed = 1);

}  // namespace orlu::test::image_files

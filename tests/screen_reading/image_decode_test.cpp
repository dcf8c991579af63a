/*
 * These tests feed whole picture files, built in memory, to decode_image_bytes and check either
 * the pixels that come back or the start of the error. Readable files are compared with one shared
 * 3 x 2 picture in BGRA order, within a tolerance given per format. Refusals are told apart by
 * their prefix: "bitmap: " for dimensions over the limit, "decode: " for a fault in the file
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ocr/image_decode.hpp"
#include "support/image_files.hpp"

namespace orlu {
namespace {

namespace files = test::image_files;

// The span only points into `bytes`, so the string has to outlive the call; a temporary argument
// does, until the end of the full expression.
Result<DecodedImage> decode(const std::string& bytes) {
  return decode_image_bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// A 3 x 2 picture: red, green, blue over white, black, grey.
const std::vector<uint8_t> kSix = {0,   0,   255, 255, 0, 255, 0, 255, 255, 0,   0,   255,
                                   255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255};

// The size is asserted first so that the loop can't index past either buffer. An ASSERT here
// leaves just this helper, so the calling test carries on.
void expect_close(const DecodedImage& img, const std::vector<uint8_t>& want, int tolerance) {
  ASSERT_EQ(img.bgra.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_LE(std::abs(int{img.bgra[i]} - int{want[i]}), tolerance) << "byte " << i;
}

// Every kind that is read comes out as the same BGRA pixels, whatever its depth or layout.
TEST(ImageDecode, EachKindReadComesOutAsItsPixels) {
  struct Case {
    const char* what;
    std::string file;
    int tolerance;  // JPEG is lossy
  };
  // BMP rows are stored bottom-up and padded to four bytes.
  const std::vector<uint8_t> rows24 = {255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0,
                                       0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0};
  // Rows go in bottom first. Four-byte pixels need no padding, and the fourth byte is written as 0
  // although kSix expects alpha 255: the picture must still come out opaque.
  std::vector<uint8_t> rows32;
  for (int y : {1, 0})
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) rows32.push_back(c == 3 ? 0 : kSix[(y * 3 + x) * 4 + c]);
  // Palette (B, G, R, 0) and indices of the six colours.
  const std::vector<uint8_t> palette = {0,   0,   255, 0, 0, 255, 0, 0, 255, 0,   0,   0,
                                        255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0};
  const std::vector<uint8_t> rows8 = {3, 4, 5, 0, 0, 1, 2, 0};
  // Two pixels to a byte, the left one in the high half: 0x34, 0x50 is 3, 4, 5 and an unused half,
  // then two bytes of padding.
  const std::vector<uint8_t> rows4 = {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0};
  std::vector<uint8_t> rows16;
  // The fourth column is no pixel: its two zero bytes pad a row from 6 bytes to 8.
  for (int y : {1, 0})
    for (int x = 0; x < 4; ++x) {
      uint32_t v = 0;
      if (x < 3) {
        const uint8_t* p = &kSix[(y * 3 + x) * 4];
        // Grey 128 becomes 16, 32, 16, packed as 0x8410 and stored low byte first. The dropped
        // bits are why this case has a tolerance of 8: 255 keeps 31, which shifted back is 248.
        v = (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3;
      }
      rows16.push_back(static_cast<uint8_t>(v)), rows16.push_back(static_cast<uint8_t>(v >> 8));
    }
  std::vector<uint8_t> colours;  // RGB triples for the GIF palette
  for (int i = 0; i < 6; ++i)
    for (int c : {2, 1, 0}) colours.push_back(kSix[i * 4 + c]);
  const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 5};
  const Case cases[] = {
      {"PNG", files::png(3, 2, kSix), 0},
      {"PNG, 16 bits a sample", files::png(3, 2, kSix, true), 1},
      {"JPEG", files::jpeg(3, 2, kSix), 40},
      {"progressive JPEG", files::jpeg(3, 2, kSix, true), 40},
      {"GIF", files::gif(3, 2, indices, colours), 0},
      {"BMP, 24 bits", files::bmp(3, 2, 24, rows24), 0},
      {"BMP, 32 bits through masks", files::bmp(3, 2, 32, rows32), 0},
      {"BMP, 8-bit palette", files::bmp(3, 2, 8, rows8, palette), 0},
      {"BMP, 4-bit palette", files::bmp(3, 2, 4, rows4, palette), 0},
      {"BMP, 16 bits 5-6-5", files::bmp(3, 2, 16, rows16), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto img = decode(c.file);
    // This has to come before any use of `img`, which holds no picture on failure.
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    expect_close(*img, kSix, c.tolerance);
  }
}

// A negative height marks a BMP stored top row first, so these rows are in reading order. In the
// GIF, index 1 is the transparent one: its palette colour 40, 50, 60 must not show, while index 0
// is turned from RGB to BGR with alpha 255.
TEST(ImageDecode, TopDownBmpsAndTransparentGifPixelsAreKeptApart) {
  const std::vector<uint8_t> rows24 = {0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0,
                                       255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0};
  auto top_down = decode(files::bmp(3, -2, 24, rows24));
  ASSERT_TRUE(top_down) << top_down.error();
  expect_close(*top_down, kSix, 0);

  auto gif = decode(files::gif(2, 1, {0, 1}, {10, 20, 30, 40, 50, 60}, 1));
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gif->bgra, (std::vector<uint8_t>{30, 20, 10, 255, 0, 0, 0, 0})) << "the transparent pixel stays clear";
}

// Files that crashed or stalled the decoder before, and their kin: each is refused, most
// on their header alone, with an error that says which step refused it.
TEST(ImageDecode, HostileFilesAreRefusedWithAClearError) {
  const auto small = files::noise_bgra(64, 64);
  const std::string baseline = files::jpeg(64, 64, small), progressive = files::jpeg(64, 64, small, true);
  // 4000 x 4000 is 16,000,000 pixels, just under the limit of 4096 x 4096, so those files must
  // fail on their data instead of their size. 20000 x 1 has few pixels and is refused for its
  // width.
  struct Case {
    const char* what;
    std::string file;
    const char* error_start;
  } cases[] = {
      {"a valid 16-bit PGM", files::pgm16(16, 16), "decode: not a PNG, JPEG, GIF or BMP picture"},
      {"a JPEG overfilling a Huffman table", files::jpeg_with_overfull_huffman_table(), "decode: "},
      {"a PNG of 10000 x 10000 zeros", files::png_of_zeros(10000, 10000), "bitmap: image of 10000x10000 pixels"},
      {"a PNG wider than any screen", files::png_of_zeros(20000, 1), "bitmap: image of 20000x1 pixels"},
      {"a GIF announcing 10000 x 10000", files::gif_announcing(10000, 10000, 2200), "bitmap: image of 10000x10000"},
      {"a GIF of 4000 x 4000 with 2 KB of data", files::gif_announcing(4000, 4000, 2200), "decode: "},
      {"a JPEG patched to 10000 x 10000", files::with_jpeg_size(baseline, 10000, 10000),
       "bitmap: image of 10000x10000"},
      {"a JPEG patched to 4000 x 4000", files::with_jpeg_size(baseline, 4000, 4000), "decode: "},
      {"a progressive JPEG patched to 4000 x 4000", files::with_jpeg_size(progressive, 4000, 4000), "decode: "},
      {"a JPEG patched to no width", files::with_jpeg_size(baseline, 0, 64), "decode: "},
      {"a BMP announcing 16000 x 1000 in 100 bytes", files::bmp(16000, 1000, 24, std::vector<uint8_t>(46)),
       "decode: the BMP file is cut short"},
      {"a BMP of 0 x 5", files::bmp(0, 5, 24, std::vector<uint8_t>(20)), "decode: the picture has no pixels"},
      {"a BMP palette of 300 colours", files::bmp(1, 1, 8, {0, 0, 0, 0}, std::vector<uint8_t>(1200)),
       "decode: the BMP palette"},
      {"a run-length BMP",
       [] {
         std::string f = files::bmp(2, 2, 8, std::vector<uint8_t>(8), std::vector<uint8_t>(8));
         // The compression field starts at byte 30, after the 14-byte file header and 16 bytes of
         // the info header.
         f[30] = 1;  // BI_RLE8
         return f;
       }(),
       "decode: compressed BMP pictures are not read"},
      {"a cut PNG", files::png(3, 2, kSix).substr(0, 40), "decode: "},
      // Found by the fuzzer: libpng sized its buffer by the claim, 1.2 GB.
      {"a PNG chunk claiming 1.2 GB",
       files::png(3, 2, kSix).substr(0, 33) + std::string("\x49\x44\x41\x26zTXtIDAT\x08\x82", 14),
       "decode: the PNG file is cut short"},
      {"a cut JPEG", baseline.substr(0, baseline.size() / 2), "decode: "},
      {"a cut GIF", files::gif(3, 2, {0, 1, 0, 1, 0, 1}, {0, 0, 0, 255, 255, 255}).substr(0, 30), "decode: "},
      {"TIFF", std::string("II*\0\x08\0\0\0", 8), "decode: not a PNG, JPEG, GIF or BMP picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto img = decode(c.file);
    ASSERT_FALSE(img) << img->width << "x" << img->height << " decoded";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(img.error().rfind(c.error_start, 0), 0u) << img.error();
    EXPECT_GT(img.error().size(), std::string_view("decode: ").size()) << "a reason follows";
  }
}

// The largest picture that is read at all is read whole.
TEST(ImageDecode, TheLargestPictureReadIsDecoded) {
  const uint32_t side = 4096;  // 16 M pixels, the most read
  auto img = decode(files::png_of_zeros(side, side));
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 4096);
  EXPECT_EQ(img->bgra.size(), size_t{side} * side * 4);
  // The last byte is the last pixel's alpha; a buffer left zeroed at its end would fail here.
  EXPECT_EQ(img->bgra[img->bgra.size() - 1], 255);
  // One column more, 4097 x 4096, is already over the limit.
  auto wider = decode(files::png_of_zeros(side + 1, side));
  ASSERT_FALSE(wider);
  EXPECT_EQ(wider.error().rfind("bitmap: ", 0), 0u);
}

}  // namespace
}  // namespace orlu

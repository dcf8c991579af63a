/*
 * Builds image files in memory, returned as byte strings, as input for image readers. Ordinary
 * PNG, JPEG and GIF files go through libpng, TurboJPEG and giflib, whose failures are thrown as
 * std::runtime_error. Simple formats, and files whose headers promise more than their data holds,
 * are put together byte by byte. noise_bgra makes pixels in the layout that png and jpeg take:
 * four bytes a pixel in B, G, R, A order, rows packed without padding.
 */
#include "support/image_files.hpp"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace orlu::test::image_files {

namespace {

// Low byte first, the order GIF and BMP use: 0x1234 becomes 34 12. Higher bits are dropped.
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}

}  // namespace

namespace {
// Rows through libpng's own writer: 16 bits a sample with no gamma chunk, as many tools save.
std::string png_rows(uint32_t width, uint32_t height, int depth, int colour,
                     const std::vector<std::vector<uint8_t>>* rows) {
  std::string out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // libpng reports errors by jumping back to this point, so both structs are freed here before the
  // exception leaves.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    throw std::runtime_error("png write failed");
  }
  png_set_write_fn(
      p, &out,
      [](png_structp s, png_bytep data, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(s))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_compression_level(p, 9);
  png_set_IHDR(p, info, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(p, 0, PNG_FILTER_NONE);
  png_write_info(p, info);
  // One shared row of one byte a pixel, enough for 8-bit grey, the form png_of_zeros asks for. A
  // 10000 x 10000 picture needs 10000 bytes here instead of 100 million.
  std::vector<uint8_t> zeros(width, 0);
  for (uint32_t y = 0; y < height; ++y) png_write_row(p, rows ? (*rows)[y].data() : zeros.data());
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}
}  // namespace

std::string png(int width, int height, const std::vector<uint8_t>& bgra, bool deep) {
  if (deep) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c : {2, 1, 0, 3}) {
          // Reorders B, G, R, A to the R, G, B, A that PNG stores. Writing the byte twice keeps
          // the full range: 0x80 becomes 0x8080 and 255 becomes 65535.
          uint8_t v = bgra[(static_cast<size_t>(y) * width + x) * 4 + c];
          rows[y].push_back(v), rows[y].push_back(v);  // big-endian v * 257
        }
    return png_rows(width, height, 16, PNG_COLOR_TYPE_RGB_ALPHA, &rows);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  out.resize(size);
  return out;
}

std::string png_of_zeros(uint32_t width, uint32_t height) {
  return png_rows(width, height, 8, PNG_COLOR_TYPE_GRAY, nullptr);
}

std::string jpeg(int width, int height, const std::vector<uint8_t>& bgra, bool progressive, bool grey) {
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  int rc = tjCompress2(tj, bgra.data(), width, 0, height, TJPF_BGRA, &buf, &size, grey ? TJSAMP_GRAY : TJSAMP_444, 90,
                       flags);
  std::string out = rc == 0 ? std::string(reinterpret_cast<char*>(buf), size) : std::string();
  tjFree(buf);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("jpeg compression failed");
  return out;
}

std::string with_jpeg_size(std::string file, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < file.size();) {
    if (static_cast<uint8_t>(file[i]) != 0xff) throw std::runtime_error("not a marker");
    uint8_t m = static_cast<uint8_t>(file[i + 1]);
    size_t len = static_cast<uint8_t>(file[i + 2]) << 8 | static_cast<uint8_t>(file[i + 3]);
    // Frame headers are C0 to CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding settings). After marker, length and precision come height, then width, high byte
    // first: 10000 is stored as 27 10.
    if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc) {
      file[i + 5] = static_cast<char>(height >> 8), file[i + 6] = static_cast<char>(height & 0xff);
      file[i + 7] = static_cast<char>(width >> 8), file[i + 8] = static_cast<char>(width & 0xff);
      return file;
    }
    // The length counts its own two bytes but not the marker: a segment at 2 of length 16 is
    // followed by one at 20.
    i += 2 + len;
  }
  throw std::runtime_error("no frame header");
}

std::string jpeg_with_overfull_huffman_table() {
  // Start of image and the frame header of an 8 x 8 grey picture, then a DC table whose 16
  // code counts add up to 272 where 256 fit, and the file ends 38 values into it: 74 bytes.
  std::string s("\xff\xd8\xff\xc0\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15);
  // 57 is 2 for the length, 1 for class and table, 16 counts and 38 values. The explicit string
  // lengths are needed because the literals hold zero bytes.
  s += std::string("\xff\xc4\x00\x39\x00", 5);  // 57 bytes long, class 0, table 0
  for (int i = 0; i < 16; ++i) s += static_cast<char>(17);
  for (int i = 0; i < 38; ++i) s += static_cast<char>(i);
  return s;
}

std::string gif(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& colours,
                int transparent) {
  std::string out;
  int error = 0;
  GifFileType* g = EGifOpen(
      &out,
      [](GifFileType* f, const GifByteType* data, int n) {
        static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
        return n;
      },
      &error);
  if (!g) throw std::runtime_error("gif open failed");
  // A GIF palette size must be a power of two: 5 colours give a map of 8, and 1 gives 2.
  int count = static_cast<int>(colours.size() / 3), size = 2;
  while (size < count) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (int i = 0; i < count; ++i) map->Colors[i] = GifColorType{colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
  // Graphics control extensions belong to GIF89a, and the version must be set before the screen
  // descriptor call writes the header.
  EGifSetGifVersion(g, true);
  bool ok = EGifPutScreenDesc(g, width, height, 8, 0, map) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(g, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    // giflib takes a writable line, so each row is copied out of the const indices, which must
    // hold width * height entries.
    std::memcpy(line.data(), indices.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    ok = EGifPutLine(g, line.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  EGifCloseFile(g, &error);
  if (!ok) throw std::runtime_error("gif write failed");
  return out;
}

std::string gif_announcing(uint16_t width, uint16_t height, size_t data_bytes) {
  std::string s = "GIF89a";
  put16(s, width), put16(s, height);
  s += static_cast<char>(0x80), s += '\0', s += '\0';  // a global palette of two colours
  s += std::string("\0\0\0\xff\xff\xff", 6);
  s += ',';
  put16(s, 0), put16(s, 0), put16(s, width), put16(s, height);
  s += '\0';
  s += static_cast<char>(2);  // LZW code size
  // Data goes in blocks of at most 255 bytes, each led by its size: 600 bytes become 255, 255 and
  // 90. The zero byte after the loop ends the chain, also for data_bytes 0.
  for (size_t left = data_bytes; left > 0;) {
    size_t n = std::min<size_t>(left, 255);
    s += static_cast<char>(n);
    s += std::string(n, '\0');
    left -= n;
  }
  s += '\0';
  s += ';';
  return s;
}

std::string pgm16(int width, int height) {
  std::string s = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
  // A maximum of 65535 means two bytes a sample, high byte first, so every pixel is 0x1234 = 4660.
  for (int i = 0; i < width * height; ++i) s += std::string("\x12\x34", 2);
  return s;
}

std::string bmp(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& rows,
                const std::vector<uint8_t>& palette) {
  const bool masks = bits == 16 || bits == 32;
  const uint32_t header = 40, extra = masks ? 12 : 0;
  // Pixel data follows the file header (14), info header, masks and palette: 66 for 32 bits
  // without a palette, 14 + 40 + 1024 = 1078 for 8 bits with 256 entries.
  const uint32_t data_at = 14 + header + extra + static_cast<uint32_t>(palette.size());
  std::string s = "BM";
  put32(s, data_at + static_cast<uint32_t>(rows.size()));
  put32(s, 0);
  put32(s, data_at);
  put32(s, header);
  put32(s, static_cast<uint32_t>(width));
  put32(s, static_cast<uint32_t>(height));
  put16(s, 1);
  put16(s, static_cast<uint32_t>(bits));
  put32(s, masks ? 3 : 0);
  put32(s, static_cast<uint32_t>(rows.size()));
  put32(s, 2835), put32(s, 2835);
  put32(s, static_cast<uint32_t>(palette.size() / 4));
  put32(s, 0);
  if (bits == 16) put32(s, 0xf800), put32(s, 0x07e0), put32(s, 0x001f);
  if (bits == 32) put32(s, 0x00ff0000), put32(s, 0x0000ff00), put32(s, 0x000000ff);
  s.append(reinterpret_cast<const char*>(palette.data()), palette.size());
  s.append(reinterpret_cast<const char*>(rows.data()), rows.size());
  return s;
}

std::vector<uint8_t> noise_bgra(int width, int height, uint32_t seed) {
  // mt19937 gives the same numbers for a seed on every platform, so the noise is repeatable. Alpha
  // is then set to opaque.
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (auto& v : px) v = static_cast<uint8_t>(rng());
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

}  // namespace orlu::test::image_files

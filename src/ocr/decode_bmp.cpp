// Uncompressed BMP: the Windows and OS/2 headers, 1, 4 and 8 bits through a palette, 16 and
// 32 bits through bit masks, 24 bits. Compressed kinds (run lengths, embedded JPEG or PNG)
// are refused. Every offset and length is checked against the file before it is read, and
// the pixel rows must all be in the file before the picture is allocated. Alpha is not
// read: the pixels come out opaque.
#include <array>
#include <bit>

#include "ocr/image_decode.hpp"

namespace orlu::image_decode {

namespace {

uint32_t u16(std::span<const uint8_t> b, size_t at) { return b[at] | uint32_t{b[at + 1]} << 8; }
uint32_t u32(std::span<const uint8_t> b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// A channel as a mask selects it: where it starts and how to bring it to eight bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  uint8_t of(uint32_t v) const { return max ? static_cast<uint8_t>(uint64_t{(v & mask) >> shift} * 255u / max) : 0; }
};

Channel channel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  return c;
}

enum : uint32_t { kRgb = 0, kBitFields = 3, kAlphaBitFields = 6 };

}  // namespace

Result<DecodedImage> bmp(std::span<const uint8_t> b) {
  auto cut = [] { return err("decode: the BMP file is cut short"); };
  if (b.size() < 14 + 4) return cut();
  const uint32_t data_at = u32(b, 10);
  const uint32_t header = u32(b, 14);
  const bool core = header == 12;
  if (!core && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
    return err("decode: a BMP header of " + std::to_string(header) + " bytes is not read");
  if (b.size() < 14 + static_cast<size_t>(header)) return cut();

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bits = 0, compression = kRgb, colours_used = 0;
  if (core) {
    width = u16(b, 18), height = u16(b, 20), planes = u16(b, 22), bits = u16(b, 24);
  } else {
    width = static_cast<int32_t>(u32(b, 18)), height = static_cast<int32_t>(u32(b, 22));
    planes = u16(b, 26), bits = u16(b, 28), compression = u32(b, 30), colours_used = u32(b, 46);
  }
  // A negative height stores the rows top-down.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1) return err("decode: a BMP of " + std::to_string(planes) + " planes is not read");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return err("decode: a BMP of " + std::to_string(bits) + " bits a pixel is not read");
  if (compression != kRgb &&
      !((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32)))
    return err("decode: compressed BMP pictures are not read");

  size_t at = 14 + header;  // what follows the header: masks, then the palette
  std::array<uint32_t, 3> masks =
      bits == 16 ? std::array<uint32_t, 3>{0x7c00, 0x03e0, 0x001f} : std::array<uint32_t, 3>{0xff0000, 0xff00, 0xff};
  if (compression != kRgb) {
    // Headers of 52 bytes and more hold the masks themselves; the plain one is followed by them.
    size_t masks_at = 14 + 40;
    if (header == 40) at += compression == kAlphaBitFields ? 16 : 12;
    if (b.size() < masks_at + 12) return cut();
    masks = {u32(b, masks_at), u32(b, masks_at + 4), u32(b, masks_at + 8)};
  }
  std::array<uint8_t, 4 * 256> palette{};  // BGRA of each index; past the file's colours black
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    if (colours_used == 0) colours_used = most;
    if (colours_used > most) return err("decode: the BMP palette is larger than its pixels can name");
    const size_t entry = core ? 3 : 4;
    if (b.size() < at + colours_used * entry) return cut();
    for (uint32_t i = 0; i < colours_used; ++i) {
      const size_t e = at + i * entry;
      palette[i * 4] = b[e], palette[i * 4 + 1] = b[e + 1], palette[i * 4 + 2] = b[e + 2], palette[i * 4 + 3] = 255;
    }
    at += colours_used * entry;
  }
  if (auto ok = check_size(width, height); !ok) return err(ok.error());
  if (data_at < at) return err("decode: the BMP pixels overlap its header");
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (data_at > b.size() || (b.size() - data_at) / stride < static_cast<uint64_t>(height)) return cut();

  const Channel red = channel(masks[0]), green = channel(masks[1]), blue = channel(masks[2]);
  DecodedImage img = blank(static_cast<int32_t>(width), static_cast<int32_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = b.data() + data_at + static_cast<size_t>(top_down ? y : height - 1 - y) * stride;
    uint8_t* out = img.bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int64_t x = 0; x < width; ++x, out += 4) {
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * bits;
          const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          for (int i = 0; i < 4; ++i) out[i] = palette[index * 4 + i];
          if (index >= colours_used) out[3] = 255;
          break;
        }
        case 24: out[0] = row[x * 3], out[1] = row[x * 3 + 1], out[2] = row[x * 3 + 2], out[3] = 255; break;
        default: {
          const uint32_t v = bits == 16 ? u16({row, static_cast<size_t>(stride)}, static_cast<size_t>(x) * 2)
                                        : u32({row, static_cast<size_t>(stride)}, static_cast<size_t>(x) * 4);
          out[0] = blue.of(v), out[1] = green.of(v), out[2] = red.of(v), out[3] = 255;
        }
      }
    }
  }
  return img;
}

}  // namespace orlu::image_decode

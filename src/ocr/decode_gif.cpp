// GIF through giflib: the first picture of the file, line by line onto the canvas the file
// names. Animation frames after it are not read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ocr/image_decode.hpp"

namespace orlu::image_decode {

namespace {

struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

int read_bytes(GifFileType* file, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(file->UserData);
  size_t take = std::min(static_cast<size_t>(std::max(n, 0)), s->bytes.size() - s->at);
  std::memcpy(out, s->bytes.data() + s->at, take);
  s->at += take;
  return static_cast<int>(take);
}

std::string reason(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "damaged GIF data";
}

}  // namespace

Result<DecodedImage> gif(std::span<const uint8_t> bytes) {
  Source source{bytes};
  int code = 0;
  GifFileType* file = DGifOpen(&source, read_bytes, &code);
  if (!file) return err("decode: " + reason(code));
  struct Release {
    GifFileType* file;
    ~Release() { DGifCloseFile(file, nullptr); }
  } release{file};
  auto failed = [&] { return err("decode: " + reason(file->Error)); };

  if (auto ok = check_size(file->SWidth, file->SHeight); !ok) return err(ok.error());
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file, &type) == GIF_ERROR) return failed();
    if (type == TERMINATE_RECORD_TYPE) return err("decode: the GIF file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int ext_code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(file, &ext_code, &ext) == GIF_ERROR) return failed();
      if (ext_code == GRAPHICS_EXT_FUNC_CODE && ext) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      while (ext) {
        if (DGifGetExtensionNext(file, &ext) == GIF_ERROR) return failed();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return err("decode: damaged GIF data");
    if (DGifGetImageDesc(file) == GIF_ERROR) return failed();
    break;
  }

  const GifImageDesc& desc = file->Image;
  if (auto ok = check_size(desc.Width, desc.Height); !ok) return err(ok.error());
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
  if (!map || !map->Colors || map->ColorCount < 1) return err("decode: the GIF picture has no colours");
  DecodedImage img = blank(file->SWidth, file->SHeight);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  // Interlaced pictures come as every eighth row from 0, every eighth from 4, every fourth
  // from 2, every second from 1.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
    for (int row = start; row < desc.Height; row += step) {
      if (DGifGetLine(file, line.data(), desc.Width) == GIF_ERROR) return failed();
      // Parts of the picture outside the canvas are not shown, so they are left out.
      const int64_t y = int64_t{desc.Top} + row;
      if (y < 0 || y >= img.height) continue;
      uint8_t* out = img.bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width) * 4;
      for (int col = 0; col < desc.Width; ++col) {
        const int64_t x = int64_t{desc.Left} + col;
        if (x < 0 || x >= img.width) continue;
        const int index = line[static_cast<size_t>(col)];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* px = out + static_cast<size_t>(x) * 4;
        px[0] = c.Blue, px[1] = c.Green, px[2] = c.Red, px[3] = 255;
      }
    }
  }
  return img;
}

}  // namespace orlu::image_decode

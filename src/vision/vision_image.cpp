#include "vision/vision_image.hpp"

#include <stb_image_resize.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orlu {

RgbImage captured_to_rgb(const CapturedImage& image) {
  RgbImage out;
  out.width = std::max<int32_t>(image.width, 1);
  out.height = std::max<int32_t>(image.height, 1);
  const size_t w = static_cast<size_t>(out.width), h = static_cast<size_t>(out.height);
  out.data.assign(w * h * 3, 0);
  const uint8_t* src = image.data.data();
  const size_t have = image.data.size();
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t s = y * (w * 4) + x * 4;
      if (s + 3 > have) continue;
      uint8_t* d = &out.data[(y * w + x) * 3];
      d[0] = src[s + 2];
      d[1] = src[s + 1];
      d[2] = src[s];
    }
  }
  return out;
}

Size2 vision_target_size(int32_t width, int32_t height) {
  int32_t m = std::max(width, height);
  if (m <= kVisionMaxSide) return {width, height};
  float scale = static_cast<float>(kVisionMaxSide) / static_cast<float>(m);
  auto side = [scale](int32_t v) {
    float scaled = std::round(static_cast<float>(v) * scale);  // halves away from zero
    return std::max<int32_t>(static_cast<int32_t>(scaled), 1);
  };
  return {side(width), side(height)};
}

Result<RgbImage> resize_rgb(const RgbImage& image, Size2 size) {
  RgbImage out;
  out.width = size.width;
  out.height = size.height;
  out.data.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  int ok = stbir_resize_uint8_generic(image.data.data(), image.width, image.height, 0, out.data.data(), out.width,
                                      out.height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                      STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) return err("resize: the resampler could not allocate its buffers");
  return out;
}

Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& image, int quality) {
  tjhandle tj = tjInitCompress();
  if (!tj) return err(std::string("jpeg encode: ") + tjGetErrorStr2(nullptr));
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  int rc = tjCompress2(tj, image.data.data(), image.width, 0, image.height, TJPF_RGB, &buf, &size, TJSAMP_420, quality,
                       TJFLAG_ACCURATEDCT);
  if (rc != 0) {
    std::string reason = tjGetErrorStr2(tj);
    tjFree(buf);
    tjDestroy(tj);
    return err("jpeg encode: " + reason);
  }
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

Result<std::vector<uint8_t>> vision_jpeg(const CapturedImage& image) {
  RgbImage rgb = captured_to_rgb(image);
  Size2 size = vision_target_size(rgb.width, rgb.height);
  if (size.width != rgb.width || size.height != rgb.height) {
    ORLU_TRY(rgb, resize_rgb(rgb, size));
  }
  return encode_jpeg(rgb, kVisionJpegQuality);
}

}  // namespace orlu

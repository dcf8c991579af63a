// JPEG through libjpeg-turbo, decoded straight into BGRA. A warning (data cut short or
// damaged) ends the decoding as an error does: a damaged file is refused rather than read
// as the grey the decoder fills in for what it lacks.
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "ocr/image_decode.hpp"

namespace orlu::image_decode {

namespace {

struct Failure {
  jpeg_error_mgr mgr;  // first, so the decoder's pointer to it is one to this
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr cinfo) {
  auto* f = reinterpret_cast<Failure*>(cinfo->err);
  (*f->mgr.format_message)(cinfo, f->message);
  std::longjmp(f->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  if (level < 0) fail(cinfo);  // a warning; trace levels are ignored
}

struct Monitor {
  jpeg_progress_mgr mgr;
  Failure* failure;
};

void on_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > image_limits::kMostJpegScans) {
    auto* m = reinterpret_cast<Monitor*>(cinfo->progress);
    std::snprintf(m->failure->message, sizeof m->failure->message, "more than %d scans", image_limits::kMostJpegScans);
    std::longjmp(m->failure->jump, 1);
  }
}

// The steps that can jump back live in functions of their own holding nothing that needs
// destroying, so a jump skips no destructor.
bool read_header(jpeg_decompress_struct& cinfo, Failure& failure, std::span<const uint8_t> bytes) {
  if (setjmp(failure.jump)) return false;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

bool read_pixels(jpeg_decompress_struct& cinfo, Failure& failure, uint8_t* out, size_t stride) {
  if (setjmp(failure.jump)) return false;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out + static_cast<size_t>(cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

Result<DecodedImage> jpeg(std::span<const uint8_t> bytes) {
  jpeg_decompress_struct cinfo{};
  Failure failure{};
  cinfo.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = fail;
  failure.mgr.emit_message = on_message;
  jpeg_create_decompress(&cinfo);
  struct Release {
    jpeg_decompress_struct* cinfo;
    ~Release() { jpeg_destroy_decompress(cinfo); }
  } release{&cinfo};
  Monitor monitor{};
  monitor.mgr.progress_monitor = on_progress;
  monitor.failure = &failure;
  cinfo.progress = &monitor.mgr;
  auto failed = [&] { return err(std::string("decode: ") + failure.message); };

  if (!read_header(cinfo, failure, bytes)) return failed();
  if (auto ok = check_size(cinfo.image_width, cinfo.image_height); !ok) return err(ok.error());
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
  const bool colour =
      (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB) && cinfo.num_components == 3;
  if (!grey && !colour) return err("decode: only grey and colour JPEG pictures are read, not CMYK or others");
  // With the size and the components checked, a progressive picture's coefficients take at
  // most six bytes a pixel; the decoder is held to that.
  cinfo.mem->max_memory_to_use = static_cast<long>(image_limits::kMostPixels * 8);
  DecodedImage img = blank(static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height));
  if (!read_pixels(cinfo, failure, img.bgra.data(), static_cast<size_t>(img.width) * 4)) return failed();
  return img;
}

}  // namespace orlu::image_decode

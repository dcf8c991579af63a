// Reads image files the way the running program reads the player's rectangle: the body of
// `ocr_image_file`, with the recognizers of the installed languages kept loaded.
//
//   ocr_read IMAGE LANG   prints the text `ocr_image_file` answers; on failure its error
//                         text on standard error and exit status 1.
//   ocr_read --batch      reads lines "IMAGE LANG" on standard input and prints one JSON
//                         line per image: {"image": ..., "text": ..., "ms": ...}, plus
//                         "error" when the reading failed. ms is the reading alone, from
//                         the decoded bitmap to the text.
// LANG is a language tag as the pages send it: ja, en, ko, zh-Hans, zh-Hant.
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>

#include "ocr/ocr.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "support/test_app.hpp"

namespace {

using orlu::Json;

int usage() {
  std::cerr << "usage: ocr_read IMAGE LANG\n       ocr_read --batch   (lines \"IMAGE LANG\" on standard input)\n";
  return 2;
}

std::string trim(std::string s) {
  const char* blanks = " \t\r\n";
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

int batch(orlu::App& app) {
  std::string line;
  while (std::getline(std::cin, line)) {
    line = trim(line);
    if (line.empty()) continue;
    // The tag is the last word, so that a path may hold blanks.
    size_t cut = line.find_last_of(" \t");
    if (cut == std::string::npos) {
      std::cout << Json{{"image", line}, {"text", ""}, {"ms", 0}, {"error", "no language tag"}}.dump() << std::endl;
      continue;
    }
    std::string image = trim(line.substr(0, cut)), lang = line.substr(cut + 1);
    Json out{{"image", image}, {"text", ""}, {"ms", 0}};
    auto decoded = orlu::open_image_file(image);
    if (!decoded) {
      out["error"] = decoded.error();
    } else {
      auto t0 = std::chrono::steady_clock::now();
      auto result = orlu::recognize_bitmap(app, decoded->view(), lang);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      out["ms"] = std::round(ms * 10) / 10;
      if (result)
        out["text"] = result->text;
      else
        out["error"] = result.error();
    }
    std::cout << out.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (!(argc == 2 && first == "--batch") && !(argc == 3 && first != "--batch")) return usage();
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  orlu::test::TestApp t;
  t.app.platform.ocr = engine.get();
  if (argc == 2) return batch(t.app);
  auto r = orlu::ocr_image_file(t.app, argv[1], std::string(argv[2]));
  if (!r) {
    std::cerr << r.error() << '\n';
    return 1;
  }
  std::cout << r->at("text").get<std::string>() << '\n';
  return 0;
}

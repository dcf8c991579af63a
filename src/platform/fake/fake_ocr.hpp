/*
 * Stands in for an OCR engine by returning prepared results instead of reading pixels. A
 * recognition first records its arguments, then runs the script if one is set and otherwise
 * returns the fixed answer. The mutex covers the settings and the record, but not the running
 * script.
 */
#pragma once
// A scripted recogniser for tests: a list of installed tags and a function (or a fixed
// answer) for what it reads; every call is recorded.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ocr_engine.hpp"

namespace orlu::platform {

class FakeOcr : public OcrEngine {
 public:
  using Script = std::function<Result<EngineResult>(const BitmapView&, const std::optional<std::string>&)>;

  // Keeps the bitmap's size but not its pixels.
  struct Call {
    std::optional<std::string> tag;
    int32_t width = 0, height = 0;
    Readers readers = Readers::Screen;
  };

  Result<std::vector<std::string>> recognizer_languages() override {
    std::lock_guard lock(mu_);
    if (!languages_) return err("language list unavailable");
    return *languages_;
  }

  Result<EngineResult> recognize(const BitmapView& bitmap, const std::optional<std::string>& tag,
                                 Readers readers) override {
    // A copy, so the script runs unlocked and may call the setters or calls() itself. Concurrent
    // recognitions can therefore run it at the same time.
    Script script;
    {
      std::lock_guard lock(mu_);
      calls_.push_back({tag, bitmap.width, bitmap.height, readers});
      script = script_;
      if (!script) return answer_;
    }
    return script(bitmap, tag);
  }

  void set_languages(std::optional<std::vector<std::string>> tags) {
    std::lock_guard lock(mu_);
    languages_ = std::move(tags);
  }
  void set_answer(Result<EngineResult> r) {
    std::lock_guard lock(mu_);
    answer_ = std::move(r);
    // A script takes precedence over the answer, so it has to be cleared for the new answer to
    // show.
    script_ = nullptr;
  }
  void set_script(Script s) {
    std::lock_guard lock(mu_);
    script_ = std::move(s);
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  mutable std::mutex mu_;
  // Without a value the language query fails; an empty list is still a successful answer.
  std::optional<std::vector<std::string>> languages_ = std::vector<std::string>{"en-US", "ja"};
  Result<EngineResult> answer_ = EngineResult{};
  Script script_;
  std::vector<Call> calls_;
};

}  // namespace orlu::platform

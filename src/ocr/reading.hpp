#pragma once
// The reading of a game's rectangle from several looks at it: the picture as it is, and
// prepared for the recognizer either way round, rows read again alone where lines were
// missed or unsure, all weighed by the judgement (judge.hpp). Any recognizer that gives
// words with their confidences is read this way.
#include <memory>

#include "platform/ocr_engine.hpp"

namespace orlu {

// An OcrEngine that reads with `recognizer` as above; its errors, languages and choice of
// recognizer by tag are the recognizer's.
std::unique_ptr<platform::OcrEngine> make_judging_engine(std::unique_ptr<platform::WordRecognizer> recognizer);

}  // namespace orlu

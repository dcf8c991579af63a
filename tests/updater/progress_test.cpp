/*
 * Feeds scripted chunk sequences to the download progress counter and compares the JSON it emits
 * with exact text, then checks how the update prompt is worded. Time is simulated: a chunk carries
 * its offset from one start instant, so no case sleeps or depends on the machine's speed. With a
 * known, nonzero total an event depends on the percent changing; otherwise it depends on the time
 * since the last event.
 */
#include <gtest/gtest.h>

#include <limits>

#include "updater/updater.hpp"

namespace orlu {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Chunk {
  uint64_t bytes;
  std::optional<uint64_t> total;
  // Offset from the start instant, not from the previous chunk.
  int at_ms;
};

// The payloads emitted for a sequence of chunks, as JSON text, with null for a skipped one.
std::vector<std::string> run(const std::vector<Chunk>& chunks) {
  const auto t0 = Clock::now();
  DownloadProgress p(t0);
  std::vector<std::string> out;
  for (const auto& c : chunks) {
    auto e = p.on_chunk(c.bytes, c.total, t0 + milliseconds(c.at_ms));
    // A skipped chunk still takes a slot, as "-", so index i of the result belongs to chunk i.
    out.push_back(e ? e->dump() : "-");
  }
  return out;
}

TEST(DownloadProgress, WithAKnownSizeEachPercentStepIsSentOnce) {
  struct Case {
    const char* what;
    std::vector<Chunk> chunks;
    std::vector<std::string> expected;
  };
  const std::optional<uint64_t> T = 1000;
  // In the first case the sums are 1, 6, 10 and 15 of 1000, so the percents are 0, 0, 1 and 1. The
  // second and fourth chunks are silent although seconds passed before the second.
  const Case cases[] = {
      {"first chunk always, then only changes",
       {{1, T, 0}, {5, T, 5000}, {4, T, 9000}, {5, T, 9001}},
       {R"({"downloaded":1,"total":1000,"percent":0})", "-", R"({"downloaded":10,"total":1000,"percent":1})", "-"}},
      {"the last byte reaches 100",
       {{500, T, 0}, {499, T, 1}, {1, T, 2}},
       {R"({"downloaded":500,"total":1000,"percent":50})", R"({"downloaded":999,"total":1000,"percent":99})",
        R"({"downloaded":1000,"total":1000,"percent":100})"}},
      {"more than announced stays at 100 and is not repeated",
       {{1000, T, 0}, {200, T, 10000}},
       {R"({"downloaded":1000,"total":1000,"percent":100})", "-"}},
      {"percent floors", {{19, std::optional<uint64_t>(20), 0}}, {R"({"downloaded":19,"total":20,"percent":95})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.chunks), c.expected) << c.what;
}

TEST(DownloadProgress, WithoutASizeEventsAreAtLeast200MillisecondsApart) {
  struct Case {
    const char* what;
    std::vector<Chunk> chunks;
    std::vector<std::string> expected;
  };
  const std::optional<uint64_t> zero = 0;
  // With no total, the event at 0 silences 10 and 199, and the one at 200 reports the silent bytes
  // too (40). The wait then restarts: 399 is 199 ms later and silent, 401 is 201 ms later and
  // sent.
  const Case cases[] = {
      {"absent total",
       {{10, {}, 0}, {10, {}, 10}, {10, {}, 199}, {10, {}, 200}, {10, {}, 399}, {10, {}, 401}},
       {R"({"downloaded":10,"total":null,"percent":null})", "-", "-",
        R"({"downloaded":40,"total":null,"percent":null})", "-", R"({"downloaded":60,"total":null,"percent":null})"}},
      // A total of 0 counts as unknown for the percent and the timing, but is still sent.
      {"zero total",
       {{10, zero, 0}, {10, zero, 100}, {10, zero, 250}},
       {R"({"downloaded":10,"total":0,"percent":null})", "-", R"({"downloaded":30,"total":0,"percent":null})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.chunks), c.expected) << c.what;

  // Chunks every 10 ms for two seconds: the first, then one per 200 ms.
  std::vector<Chunk> steady;
  for (int i = 0; i < 200; ++i) steady.push_back({100, {}, i * 10});
  int sent = 0;
  // Chunks run from 0 to 1990 ms, so events fall at 0, 200, ... 1800: ten.
  for (const auto& e : run(steady)) sent += e != "-";
  EXPECT_EQ(sent, 10);
}

TEST(DownloadProgress, CountsSaturateInsteadOfWrapping) {
  const auto max = std::numeric_limits<uint64_t>::max();
  auto events = run({{max - 1, max, 0}, {5, max, 1}});
  // The product saturates before the division: max / max.
  EXPECT_EQ(events[0], R"({"downloaded":18446744073709551614,"total":18446744073709551615,"percent":1})");
  // The sum stops at the maximum and the percent comes to 1 again, so this step is a repeat.
  EXPECT_EQ(events[1], "-");
  // A sum past the largest value stays there; with a small total the percent stays 100.
  auto small = run({{max, 10, 0}, {max, 10, 1}});
  EXPECT_EQ(small[0], R"({"downloaded":18446744073709551615,"total":10,"percent":100})");
  EXPECT_EQ(small[1], "-");
}

TEST(UpdatePrompt, NotesAreTrimmedAndLeftOutWhenEmpty) {
  // The ideographic space U+3000 is trimmed like ASCII white space, while a blank line inside the
  // notes is kept. Blank notes also drop the separating empty line.
  const std::pair<const char*, const char*> cases[] = {
      {"", "ORLU 1.2.0 พร้อมให้อัปเดตแล้ว"},
      {" \n\t\n ", "ORLU 1.2.0 พร้อมให้อัปเดตแล้ว"},
      {"\u3000Faster OCR\n", "ORLU 1.2.0 พร้อมให้อัปเดตแล้ว\n\nFaster OCR"},
      {"a\n\nb", "ORLU 1.2.0 พร้อมให้อัปเดตแล้ว\n\na\n\nb"},
  };
  for (const auto& [notes, message] : cases) {
    auto d = update_prompt("1.2.0", notes);
    EXPECT_EQ(d.title, "มีเวอร์ชันใหม่");
    EXPECT_EQ(d.message, message);
    EXPECT_EQ(d.accept_label, "ติดตั้งเลย");
    EXPECT_EQ(d.decline_label, "ไว้ก่อน");
  }
}

}  // namespace
}  // namespace orlu

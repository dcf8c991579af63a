#include "realtime/realtime.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <thread>

#include "config/event_names.hpp"
#include "core/app.hpp"
#include "ocr/ocr.hpp"
#include "realtime/change.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/shell.hpp"
#include "util/text.hpp"

namespace orlu {

uint64_t frame_dhash(const CapturedImage& image) {
  const int64_t W = image.width, H = image.height;
  if (W <= 0 || H <= 0 || image.data.size() < static_cast<size_t>(W * H * 4)) return 0;
  uint64_t sum[8][9] = {};
  uint64_t count[8][9] = {};
  // Column cells depend only on x: work them out once per frame rather than per pixel.
  std::vector<uint8_t> col(static_cast<size_t>(W));
  for (int64_t x = 0; x < W; ++x) col[x] = static_cast<uint8_t>(x * 9 / W);
  const uint8_t* p = image.data.data();
  for (int64_t y = 0; y < H; ++y) {
    auto r = static_cast<size_t>(y * 8 / H);
    uint64_t* srow = sum[r];
    uint64_t* crow = count[r];
    for (int64_t x = 0; x < W; ++x, p += 4) {
      uint32_t lum = (19u * p[0] + 183u * p[1] + 54u * p[2]) >> 8;
      srow[col[x]] += lum;
      ++crow[col[x]];
    }
  }
  uint64_t hash = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      uint64_t a = count[r][c] ? sum[r][c] / count[r][c] : 0;
      uint64_t b = count[r][c + 1] ? sum[r][c + 1] / count[r][c + 1] : 0;
      if (a < b) hash |= uint64_t{1} << (8 * r + c);
    }
  }
  return hash;
}

void to_json(Json& j, const RealtimeStats& s) {
  j = Json{{"poll", s.poll}, {"skip", s.skip}, {"ocr", s.ocr}, {"distance", s.distance}, {"changed", s.changed}};
}

namespace {

// What the loop does with a captured frame.
enum class Verdict {
  Skip,   // nothing changed since the frame read last (unread, `changed` false)
  Same,   // the text is still what was read, whatever moves around it (unread, `changed` false)
  Wait,   // text is still coming in: look again shortly (unread, `changed` true)
  Read,
};

using Clock = std::chrono::steady_clock;

// While text comes in, the next frame is taken this soon: the line is read as soon as a
// frame shows it has stopped, not when a reading started half-way through its typing ends.
constexpr std::chrono::milliseconds kSettleTick{80};
// Over scenery that moves, text that came is read once the steady strokes have held it for
// this many frames: an edge of scrolling stripes lands where it was a frame before now and
// then, and stays in them for two.
constexpr uint32_t kCameFrames = 3;
// How long a box where something other than text moved is taken to go on moving.
constexpr std::chrono::milliseconds kRestlessFor{5000};
// Text that has been coming in for this long is read all the same: something in the box
// that looks like text never stops moving.
constexpr std::chrono::milliseconds kSettleLongest{2500};

}  // namespace

void realtime_poll_loop(App& app, RealtimeParams params) {
  RealtimeStats stats;
  ChangeDetector detector;
  SteadyStrokes steady;
  std::optional<uint64_t> reference;  // the hash of the last frame read, for the stats
  // The steady strokes when the frame read last was taken (none when there were too few
  // frames to tell), and how many frames came since.
  std::optional<FrameEdges> read_strokes;
  // The last three frames, oldest first once three are held.
  std::array<CapturedImage, 3> recent;
  size_t recent_held = 0;
  // The picture read last and its lines, for the lines of the next reading that did not change.
  CapturedImage read_picture;
  std::vector<ReadLine> read_lines;
  uint64_t frames_since_read = 0;
  bool last_skipped = false;  // the frame before was like the one read
  uint32_t came_frames = 0;   // frames in a row whose steady strokes hold text come since
  Clock::time_point restless_until{};  // until then, something other than text moves in the box
  bool coming = false;  // text has been coming in since `coming_since`
  Clock::time_point coming_since{};
  // Frames are taken every interval counted from the start of the one before: a reading that
  // took most of the interval (a loaded machine takes a second for one) does not push the
  // next frame a whole interval further away. Between two frames the loop always pauses a
  // little, so that the recognizer never runs back to back.
  const auto least_pause = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(60), params.interval);
  const auto tick = std::min<std::chrono::milliseconds>(kSettleTick, params.interval);
  auto next = Clock::now() + params.interval;
  while (params.running->load()) {
    std::this_thread::sleep_until(std::max(next, Clock::now() + least_pause));
    if (!params.running->load()) break;
    const auto started = Clock::now();
    next = started + params.interval;
    if (!app.shell.window("overlay")) continue;

    auto frame = capture_target_region(app, params.region);
    if (!frame) {
      if (frame.error() == kTargetLost || frame.error() == kCannotRender) {
        (void)app.shell.emit(events::kTargetLost, frame.error());
        break;
      }
      continue;  // a region without pixels: nothing to watch until the player marks another
    }

    uint64_t hash = frame_dhash(*frame);
    stats.distance = reference ? static_cast<uint32_t>(std::popcount(hash ^ *reference)) : 0;
    FrameEdges edges = frame_edges(*frame);
    steady.add(edges);
    std::rotate(recent.begin(), recent.begin() + 1, recent.end());
    recent[2] = *frame;
    recent_held = std::min<size_t>(recent_held + 1, recent.size());
    ++frames_since_read;
    Verdict verdict = Verdict::Read;
    if (!detector.wants_read(std::move(edges), started)) {
      verdict = Verdict::Skip;
      came_frames = 0;
      // Three frames alike since the one read (first frames are read before there are three
      // to compare): they hold its steady strokes.
      if (!read_strokes && steady.ready() && frames_since_read >= 2) read_strokes = steady.strokes();
    } else if (steady.ready() && read_strokes) {
      // Over scenery that never settles every frame differs from the one read; the strokes
      // that stay tell whether the text did.
      StrokeChange since_read = stroke_change(*read_strokes, steady.strokes(), kSteadyNoiseFloor);
      came_frames = since_read.came ? came_frames + 1 : 0;
      if (!since_read.came) {
        // Text that comes shows in the steady strokes a frame late: only the second frame
        // after a reading can tell that the text is still the one read, and a frame that
        // first differs from a still box may hold text just come. Text that only went (the
        // box cleared) holds nothing new to read.
        bool settled = frames_since_read >= 2 && !last_skipped;
        verdict = since_read.went || settled ? Verdict::Same : Verdict::Wait;
        // The frame differs from the one read, yet its text does not: something that is not
        // text moves in the box.
        if (verdict == Verdict::Same && !since_read.went) restless_until = started + kRestlessFor;
      } else if ((steady.still() && started >= restless_until) || (came_frames >= kCameFrames && !steady.moved())) {
        // Two frames alike in a still box show the text has stopped. Where something else
        // moves, two frames alike may be stripes caught in one place twice; what stays in
        // the steady strokes for a few frames is text.
        verdict = Verdict::Read;
      } else {
        if (!coming) coming_since = started;
        coming = true;
        verdict = started - coming_since >= kSettleLongest ? Verdict::Read : Verdict::Wait;
      }
    }

    if (verdict == Verdict::Read) {
      // A failed recognition still moves the reference: the same picture is not retried
      // every cycle, only once it changes.
      // The text has stayed over the last frames: their middle picture holds it without the
      // particles that fell across it in one of them, which would be read as specks.
      CapturedImage picture = recent_held == recent.size() ? middle_picture(recent[0], recent[1], recent[2]) : *frame;
      auto result = bitmap_from_bgra(app, picture, params.lang);
      if (result) {
        std::vector<ReadLine> lines;
        lines.reserve(result->line_boxes.size());
        for (const OcrLine& l : result->line_boxes) lines.push_back(ReadLine{l.text, l.bbox});
        if (keep_unchanged_lines(read_picture, read_lines, picture, lines)) {
          result->text.clear();
          for (const ReadLine& l : lines) {
            if (!result->text.empty()) result->text += '\n';
            result->text += l.text;
          }
        }
        read_picture = std::move(picture);
        read_lines = std::move(lines);
        std::string text = text::trim(result->text);
        if (!text.empty()) (void)app.shell.emit(events::kRealtimeOcr, Json{{"text", text}});
        ++stats.ocr;
        detector.read(&text);
      } else {
        detector.read(nullptr);
      }
      stats.changed = true;
      reference = hash;
      read_strokes = steady.ready() ? std::optional<FrameEdges>(steady.strokes()) : std::nullopt;
      came_frames = 0;
      frames_since_read = 0;
      coming = false;
    } else {
      ++stats.skip;
      // A frame still coming in is not the text last read: the page must not take it for it.
      stats.changed = verdict == Verdict::Wait;
      if (verdict != Verdict::Wait) coming = false;
    }
    // Something moved in the box: the next frame is taken soon, so that a line is seen as
    // soon as it stops, and a line just read is known to have stayed.
    if (verdict != Verdict::Skip) next = started + tick;
    last_skipped = verdict == Verdict::Skip;
    ++stats.poll;
    (void)app.shell.emit(events::kRealtimeStats, Json(stats));
  }
}

Result<Json> start_realtime(App& app, RealtimeState& state, const RegionFrac& region,
                            const std::optional<std::string>& lang) {
  // A region no capture could read would leave a loop idling unseen; it is refused before
  // anything changes, and a loop already running goes on.
  if (auto ok = check_capture_region(app, region); !ok) return err(ok.error());
  auto flag = std::make_shared<std::atomic<bool>>(true);
  {
    std::lock_guard lock(state.mu);
    if (state.running) state.running->store(false);
    state.running = flag;
  }
  RealtimeParams params{region, lang, flag, state.interval};
  App* handle = &app;
  RealtimeState* owner = &state;
  state.loop_started();
  try {
    std::thread([handle, owner, params = std::move(params)]() mutable {
      realtime_poll_loop(*handle, std::move(params));
      owner->loop_ended();
    }).detach();
  } catch (const std::exception& e) {
    // No loop runs: leave no flag behind that claims one does.
    state.loop_ended();
    {
      std::lock_guard lock(state.mu);
      if (state.running == flag) state.running.reset();
    }
    append_log_line(app, std::string("[realtime] could not start the loop thread: ") + e.what());
  }
  return Json(nullptr);
}

Result<Json> stop_realtime(RealtimeState& state) {
  std::lock_guard lock(state.mu);
  if (state.running) {
    state.running->store(false);
    state.running.reset();
  }
  return Json(nullptr);
}

}  // namespace orlu

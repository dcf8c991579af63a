/*
 * Runs the region-to-text request end to end against a fake desktop and local servers, and checks
 * the image steps on their own. The fixture sets up a screen with one flat-coloured game window. A
 * test usually remembers that window, picks a region, calls test::vision, and then compares the
 * result, the bytes the server received and the new log lines. Together the tests pin the order of
 * the stages: the token check comes before the capture, the capture before the base URL check, and
 * the sending last. The VisionImage tests need no desktop or server and call the conversion,
 * sizing and resampling functions directly.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <turbojpeg.h>

#include <array>

#include "translator/fixture.hpp"
#include "vision/vision.hpp"
#include "vision/vision_image.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;
using platform::FakeWindow;

constexpr const char* kPath = "/functions/v1/ocr-vision";
constexpr const char* kToken = "tok.vision.test-access-token";
constexpr const char* kKey = "sb_publishable_VisionKey_0123456789abcdefghi";
constexpr uint32_t kGamePid = 200;
constexpr int32_t kScreenW = 2000, kScreenH = 1000;

std::vector<uint8_t> base64_decode(const std::string& text) {
  // Decoded base64 is never longer than its text, so the text length is a sufficient capacity; the
  // real length is set afterwards from len.
  std::vector<uint8_t> out(text.size());
  size_t len = 0;
  // With no end pointer given, sodium rejects trailing characters it cannot parse, so a damaged
  // string yields an empty vector instead of a decoded prefix.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(len);
  return out;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int luma_dc = 0, luma_sum = 0;  // of the first quantisation table
};

// Decodes to packed RGB and separately scans the raw bytes for the quantisation table, because the
// decoder does not report the quality used. If the header cannot be read, rgb stays empty, so
// callers check that before indexing.
Decoded decode_jpeg(const std::vector<uint8_t>& jpeg) {
  Decoded d;
  tjhandle tj = tjInitDecompress();
  int sub = 0, space = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &d.width, &d.height, &sub, &space) == 0) {
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    // A pitch of 0 means rows without padding, width * 3 bytes each, which is what the index
    // arithmetic in the tests relies on.
    tjDecompress2(tj, jpeg.data(), jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0);
  }
  tjDestroy(tj);
  for (size_t i = 0; i + 5 + 64 <= jpeg.size(); ++i) {
    // FF DB starts a quantisation table segment. Two length bytes follow, then a byte whose low
    // four bits are the table number, then the 64 values, hence the offsets 4 and 5. Number 0 is
    // the table taken as luminance here.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB && (jpeg[i + 4] & 0x0F) == 0) {
      d.luma_dc = jpeg[i + 5];
      // The file stores the values in zigzag order while expected_luma_table holds them row by
      // row. A sum does not depend on order, and the first value is the same in both, so these two
      // numbers can be compared without reordering.
      for (int k = 0; k < 64; ++k) d.luma_sum += jpeg[i + 5 + k];
      break;
    }
  }
  return d;
}

// The luminance table of the JPEG standard scaled the way libjpeg scales it for `quality`.
std::pair<int, int> expected_luma_table(int quality) {
  static const int base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  // For quality 82 the scale is 200 - 164 = 36, so the first entry becomes (16 * 36 + 50) / 100 =
  // 6 in integer division. The clamp keeps values in the 1 to 255 range of an 8-bit table.
  int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  int sum = 0, dc = 0;
  for (int k = 0; k < 64; ++k) {
    int v = std::clamp((base[k] * scale + 50) / 100, 1, 255);
    sum += v;
    if (k == 0) dc = v;
  }
  return {dc, sum};
}

// Holds a started app on a fake desktop plus a reader for its log. The game window exists from the
// start but is not remembered, so a test that needs a successful capture must call remember_game
// first.
class VisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.desktop.set_screen(kScreenW, kScreenH);
    // The app's own process gets a different id from the game's, so the window added below belongs
    // to another program.
    t.desktop.set_current_pid(100);
    t.desktop.set_process(100, "/usr/lib/orlu/ORLU");
    t.desktop.set_process(kGamePid, "/home/player/games/Game.x86_64");
    ASSERT_TRUE(t.start());
    FakeWindow game;
    game.id = 7;
    // The window covers the whole screen, so a region made by pixels() contains only its colour.
    game.rect = {0, 0, kScreenW, kScreenH};
    game.pid = kGamePid;
    game.fill(40, 120, 200);  // blue, green, red
    t.desktop.add_window(game);
    tail = std::make_unique<test::LogTail>(t);
  }

  void remember_game() { t.target.set(RememberedTarget{7, kGamePid}); }

  VisionOptions options_for(const std::string& url, std::chrono::milliseconds timeout = 5000ms) {
    // The lambda keeps its own copy of the address, so the options stay valid after the caller's
    // string, often a temporary, is gone.
    std::string u = url;
    return VisionOptions{[u] { return config::BackendSettings{u, kKey}; }, timeout, &http::default_client()};
  }

  // A region of exactly w x h pixels at the top left of the screen.
  static RegionFrac pixels(int w, int h) {
    // Dividing by the screen size turns pixels into fractions: a width of 1000 on the 2000-pixel
    // screen becomes 0.5. Widths above 2000 or heights above 1000 would reach past the screen.
    return RegionFrac{0, 0, static_cast<double>(w) / kScreenW, static_cast<double>(h) / kScreenH};
  }

  // Reading moves the tail forward, so a loop that calls this once per case sees only the lines of
  // that case.
  std::vector<std::string> new_log() { return test::log_messages(tail->next()); }

  test::TestApp t;
  // Declared after t, and therefore destroyed before the app it was built from.
  std::unique_ptr<test::LogTail> tail;
};

TEST_F(VisionTest, WithoutATokenNothingIsCaptured) {
  test::ScriptedServer server(kPath);
  struct Case {
    std::optional<std::string> jwt;
    const char* log;
  };
  // A token made only of white space counts as missing, including the three-byte ideographic space
  // in the last case. The logged length is that of the untrimmed token in bytes: 3 + 1 for the tab
  // gives 4.
  const Case cases[] = {{std::nullopt, "[vision] error=auth reason=no_jwt jwt_len=0"},
                        {"", "[vision] error=auth reason=no_jwt jwt_len=0"},
                        {"   ", "[vision] error=auth reason=no_jwt jwt_len=3"},
                        {"\xe3\x80\x80\t", "[vision] error=auth reason=no_jwt jwt_len=4"}};
  for (const auto& c : cases) {
    // No window is remembered: a capture would answer target_lost.
    std::string out;
    Result<Json> r = err("");
    {
      test::Console console;
      r = test::vision(t, pixels(100, 50), c.jwt, options_for(server.url()));
      out = console.out();
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "auth");
    EXPECT_EQ(new_log(), std::vector<std::string>{c.log});
    // The request line is printed even when the token is refused, and it goes to the console only;
    // the log holds just the error line.
    EXPECT_EQ(out.rfind("[vision] request\n", 0), 0u) << out;
  }
  EXPECT_EQ(t.desktop.renders(), 0);
  EXPECT_EQ(server.received_count(), 0u);
}

TEST_F(VisionTest, CaptureErrorsPassUnchanged) {
  test::ScriptedServer server(kPath);
  auto lost = test::vision(t, pixels(100, 50), kToken, options_for(server.url()));
  EXPECT_EQ(lost.error(), "target_lost");
  remember_game();
  // 0.0001 of 2000 pixels is 0.2 pixels wide, too narrow to capture although the region is 200
  // pixels high.
  auto small = test::vision(t, RegionFrac{0.5, 0.5, 0.0001, 0.2}, kToken, options_for(server.url()));
  EXPECT_EQ(small.error(), "selected region is too small");
  // Capture errors may log under their own prefix, but this layer must not add a line for them.
  for (const auto& line : new_log()) EXPECT_EQ(line.rfind("[vision]", 0), std::string::npos) << line;
  EXPECT_EQ(server.received_count(), 0u);
}

TEST_F(VisionTest, EmptyBaseUrlAnswersAuthAfterTheCapture) {
  remember_game();
  auto r = test::vision(t, pixels(50, 20), kToken, options_for(""));
  EXPECT_EQ(r.error(), "auth");
  EXPECT_GT(t.desktop.renders(), 0);
  auto log = new_log();
  ASSERT_FALSE(log.empty());
  // Only the last line is compared, since the capture that ran before may have logged too.
  EXPECT_EQ(log.back(), "[vision] error=auth reason=env_empty");
}

TEST_F(VisionTest, ShrinksToAtMost384PixelsAndSendsAJpegOfQuality82) {
  remember_game();
  test::ScriptedServer server(kPath);
  server.set({200, R"({"text":"read"})"});
  struct Case {
    int w, h, sent_w, sent_h;
  };
  // The longer side is limited to 384 and the other follows in proportion: 1000x200 scales by
  // 0.384, giving 76.8, rounded to 77. For 2000x3 the height is 0.576, which becomes 1. Regions
  // already within the limit, such as 12x5, are not enlarged.
  const Case cases[] = {{384, 100, 384, 100}, {1000, 200, 384, 77}, {385, 385, 384, 384},
                        {2000, 3, 384, 1},    {12, 5, 12, 5},       {3, 1000, 1, 384}};
  auto luma = expected_luma_table(82);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The server keeps its requests across the loop, so each case is checked as exactly one more
    // than before.
    size_t before = server.received_count();
    auto r = test::vision(t, pixels(c.w, c.h), kToken, options_for(server.url()));
    ASSERT_TRUE(r.ok()) << r.error();
    auto got = server.received();
    ASSERT_EQ(got.size(), before + 1);
    auto body = nlohmann::json::parse(got.back().body);
    ASSERT_EQ(body["mime"], "image/jpeg");
    auto jpeg = base64_decode(body["image"].get<std::string>());
    ASSERT_GE(jpeg.size(), 4u);
    // FF D8 is the marker that begins a JPEG stream.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    Decoded d = decode_jpeg(jpeg);
    EXPECT_EQ(d.width, c.sent_w);
    EXPECT_EQ(d.height, c.sent_h);
    EXPECT_EQ(d.luma_dc, luma.first);
    EXPECT_EQ(d.luma_sum, luma.second);
    // The window is red 200, green 120, blue 40: the channels arrive in RGB order.
    ASSERT_FALSE(d.rgb.empty());
    // The middle pixel of a packed RGB image; integer halves stay in range even when a side is 1.
    // The tolerance of 6 allows for JPEG loss.
    size_t mid = (static_cast<size_t>(d.height / 2) * d.width + d.width / 2) * 3;
    EXPECT_NEAR(d.rgb[mid], 200, 6);
    EXPECT_NEAR(d.rgb[mid + 1], 120, 6);
    EXPECT_NEAR(d.rgb[mid + 2], 40, 6);
  }
}

TEST_F(VisionTest, SendsTheFixedRequest) {
  remember_game();
  test::ScriptedServer server(kPath);
  server.set({200, R"({"text":"x"})"});
  // Trailing slashes on the base URL must be dropped, or the path received would start with extra
  // ones.
  auto r = test::vision(t, pixels(40, 10), kToken, options_for(server.url() + "//"));
  ASSERT_TRUE(r.ok()) << r.error();
  auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].path, kPath);
  EXPECT_EQ(got[0].header("Authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(got[0].header("apikey"), kKey);
  EXPECT_EQ(got[0].header("Content-Type"), "application/json");
  const std::string& body = got[0].body;
  // /9j/ is base64 for FF D8 FF, the first bytes of a JPEG. Comparing raw text rather than parsed
  // JSON also pins the key order, image before mime, and the absence of spaces.
  EXPECT_EQ(body.rfind("{\"image\":\"/9j/", 0), 0u) << body.substr(0, 40);
  EXPECT_EQ(body.substr(body.size() - 22), "\",\"mime\":\"image/jpeg\"}");
}

TEST_F(VisionTest, SendsTheTokenExactlyAsReceived) {
  remember_game();
  // An HTTP parser may strip white space around a header value, so this test needs the raw bytes
  // to see the trailing space. The blank-token check trims, but what is sent is not trimmed.
  test::RawHttpPeer peer("HTTP/1.1 200 OK", R"({"text":"x"})");
  auto r = test::vision(t, pixels(20, 10), std::string(kToken) + " ", options_for(peer.url()));
  ASSERT_TRUE(r.ok()) << r.error();
  auto raw = peer.requests();
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_NE(raw[0].find("\r\nAuthorization: Bearer " + std::string(kToken) + " \r\n"), std::string::npos);
}

TEST_F(VisionTest, MapsEveryAnswerToItsKind) {
  remember_game();
  test::ScriptedServer server(kPath);
  struct Case {
    const char* name;
    test::Answer answer;
    const char* expected;  // the text, or "!" and the kind
    const char* log;       // "" for none
  };
  // A recognised code in the body decides before the status, so too_large beats 403. An unlisted
  // code falls back to the status: 401 and 403 give auth, 429 gives busy, others give other. Any
  // non-empty string code makes even a 200 fail, whereas an empty or non-string error is ignored.
  // Bodies that are not JSON give other without a vision log line.
  const Case cases[] = {
      {"text", {200, R"({"text":"HP 100/100"})"}, "HP 100/100", ""},
      {"text kept untrimmed", {200, R"({"text":"  a\nb  "})"}, "  a\nb  ", ""},
      {"no text", {200, R"({"lines":[]})"}, "", ""},
      {"number as text", {200, R"({"text":7})"}, "", ""},
      {"empty error is no code", {200, R"({"error":"","text":"ok"})"}, "ok", ""},
      {"error that is not a string", {200, R"({"error":5,"text":"ok"})"}, "ok", ""},
      {"too_large wins over 403",
       {403, R"({"error":"too_large"})"},
       "!too_long",
       "[vision] error=too_long http=403 edge=too_large"},
      {"upstream_busy with 200",
       {200, R"({"error":"upstream_busy","text":"x"})"},
       "!busy",
       "[vision] error=busy http=200 edge=upstream_busy"},
      {"unlisted code with 200",
       {200, R"({"error":"weird","text":"x"})"},
       "!other",
       "[vision] error=other http=200 edge=weird"},
      {"unauthorized", {401, R"({"error":"unauthorized"})"}, "!auth", "[vision] error=auth http=401 edge=unauthorized"},
      {"401 without code", {401, R"({})"}, "!auth", "[vision] error=auth http=401 edge="},
      {"403 with unlisted code", {403, R"({"error":"nope"})"}, "!auth", "[vision] error=auth http=403 edge=nope"},
      {"429 without code", {429, R"({})"}, "!busy", "[vision] error=busy http=429 edge="},
      {"429 with unlisted code",
       {429, R"({"error":"rate_limited"})"},
       "!busy",
       "[vision] error=busy http=429 edge=rate_limited"},
      {"500 without code", {500, R"({"message":"x"})"}, "!other", "[vision] error=other http=500 edge="},
      {"codes compare case-sensitively",
       {503, R"({"error":"Upstream_Busy"})"},
       "!other",
       "[vision] error=other http=503 edge=Upstream_Busy"},
      {"500 not JSON", {500, "Internal Server Error", "text/plain"}, "!other", ""},
      {"200 empty body", {200, ""}, "!other", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set(c.answer);
    auto r = test::vision(t, pixels(30, 10), kToken, options_for(server.url()));
    std::string expected = c.expected;
    if (expected.rfind("!", 0) == 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), expected.substr(1));
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ((*r)["text"], expected);
      // Sorted keys would put ms before text, so this holds only while the JSON object keeps
      // insertion order.
      EXPECT_EQ(r->begin().key(), "text");  // text first, then ms
      EXPECT_TRUE((*r)["ms"].is_number_unsigned());
    }
    std::vector<std::string> vision_lines;
    // Lines from the capture are left out, so the comparison covers only what the vision code
    // logged.
    for (auto& line : new_log())
      if (line.rfind("[vision]", 0) == 0) vision_lines.push_back(line);
    if (std::string(c.log).empty())
      EXPECT_TRUE(vision_lines.empty());
    else
      EXPECT_EQ(vision_lines, std::vector<std::string>{c.log});
  }
}

TEST_F(VisionTest, MapsTransportFailures) {
  remember_game();
  test::ScriptedServer silent(kPath);
  silent.never_answer();
  test::ScriptedServer stalling(kPath);
  stalling.stall_in_body();
  test::RawHttpPeer hangup("");
  struct Case {
    const char* name;
    std::string url;
    std::string token;
    const char* kind;
    const char* log;  // "" for none
  };
  // Silence until the timeout and a refused connection count as network; other failures to send
  // count as other. A stall after the answer has begun is also other, but without a log line, like
  // an unreadable body.
  const Case cases[] = {
      {"never answers", silent.url(), kToken, "network", "[vision] error=network reason=send_failed"},
      {"refused", "http://127.0.0.1:" + std::to_string(test::refused_port()), kToken, "network",
       "[vision] error=network reason=send_failed"},
      {"hangs up without an answer", hangup.url(), kToken, "other", "[vision] error=other reason=send_failed"},
      {"unusable base URL", "not a url", kToken, "other", "[vision] error=other reason=send_failed"},
      {"token that cannot be a header value", silent.url(), std::string(kToken) + "\n", "other",
       "[vision] error=other reason=send_failed"},
      {"stalls in the body", stalling.url(), kToken, "other", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto r = test::vision(t, pixels(30, 10), c.token, options_for(c.url, 300ms));
    // Generous compared with the 300 ms timeout, so a slow machine passes while a call that
    // ignores the timeout does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.kind);
    std::vector<std::string> vision_lines;
    for (auto& line : new_log())
      if (line.rfind("[vision]", 0) == 0) vision_lines.push_back(line);
    if (std::string(c.log).empty())
      EXPECT_TRUE(vision_lines.empty());
    else
      EXPECT_EQ(vision_lines, std::vector<std::string>{c.log});
  }
  // Two cases point at this server, yet it sees one request: the token ending in a line break must
  // be rejected before anything is sent.
  EXPECT_EQ(silent.received_count(), 1u);
}

TEST_F(VisionTest, TimeCoversTheWholeExchange) {
  remember_game();
  test::ScriptedServer server(kPath);
  server.set_handler([](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(120ms);
    res.set_content(R"({"text":"slow"})", "application/json");
  });
  auto r = test::vision(t, pixels(200, 100), kToken, options_for(server.url()));
  ASSERT_TRUE(r.ok()) << r.error();
  // The server sleeps before answering, so a time below 120 would mean that the waiting was not
  // measured. The upper bound is loose to tolerate load.
  EXPECT_GE((*r)["ms"].get<uint64_t>(), 120u);
  EXPECT_LT((*r)["ms"].get<uint64_t>(), 2000u);
}

TEST_F(VisionTest, CommandReadsItsArguments) {
  struct Case {
    Json args;
    const char* error;
  };
  // A missing jwt and a null one are treated alike and reach the token check, which answers auth.
  // A wrong type or a missing coordinate fails earlier, with a message naming the argument.
  const Case cases[] = {
      {{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.2}, {"fh", 0.2}}, "auth"},
      {{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.2}, {"fh", 0.2}, {"jwt", nullptr}}, "auth"},
      {{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.2}},
       "invalid args `fh` for command `ocr_vision_region`: command ocr_vision_region missing required key fh"},
      {{{"fx", "0.1"}, {"fy", 0.1}, {"fw", 0.2}, {"fh", 0.2}},
       "invalid args `fx` for command `ocr_vision_region`: invalid type: string \"0.1\", expected f64"},
      {{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.2}, {"fh", 0.2}, {"jwt", 12}},
       "invalid args `jwt` for command `ocr_vision_region`: invalid type: integer `12`, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = t.call("ocr_vision_region", c.args, "overlay");
    ASSERT_FALSE(r->resolved());
    EXPECT_EQ(r->error(), c.error);
  }
  // None of the cases may get as far as a capture, not even those with valid coordinates.
  EXPECT_EQ(t.desktop.renders(), 0);
}

TEST(VisionImage, ShortPixelBuffersReadAsBlack) {
  CapturedImage image;
  image.width = 4;
  image.height = 2;
  // Captured pixels are four bytes in blue, green, red, alpha order, so this one must come out as
  // 30, 20, 10. The other seven have no bytes behind them and must read as zero instead of running
  // past the buffer.
  image.data = {10, 20, 30, 255};  // one pixel of eight
  RgbImage rgb = captured_to_rgb(image);
  ASSERT_EQ(rgb.data.size(), 24u);
  EXPECT_EQ(rgb.data[0], 30);
  EXPECT_EQ(rgb.data[1], 20);
  EXPECT_EQ(rgb.data[2], 10);
  for (size_t i = 3; i < rgb.data.size(); ++i) EXPECT_EQ(rgb.data[i], 0);

  CapturedImage empty;  // no size at all: one black pixel
  auto jpeg = vision_jpeg(empty);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  Decoded d = decode_jpeg(*jpeg);
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 1);
}

TEST(VisionImage, TargetSizes) {
  // A side never drops to 0: 100000x100 scales the height to 0.384, which would round to nothing
  // and is raised to 1.
  const std::tuple<int, int, int, int> cases[] = {
      {384, 100, 384, 100}, {1000, 200, 384, 77}, {385, 385, 384, 384},   {2000, 3, 384, 1},
      {1, 1, 1, 1},         {768, 1, 384, 1},     {1920, 1080, 384, 216}, {100000, 100, 384, 1},
  };
  for (const auto& [w, h, ew, eh] : cases) {
    auto s = vision_target_size(w, h);
    EXPECT_EQ(s.width, ew) << w << "x" << h;
    EXPECT_EQ(s.height, eh) << w << "x" << h;
  }
}

TEST(VisionImage, TriangleFilterAveragesNeighbours) {
  // Columns alternate black and white. Halving the width with a triangle twice as wide as
  // a pixel gives mid grey inside; at the clamped edges the nearer column weighs more (a box
  // filter would give grey there too, nearest-pixel sampling black or white).
  RgbImage stripes;
  stripes.width = 8;
  stripes.height = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x)
      for (int ch = 0; ch < 3; ++ch) stripes.data.push_back(x % 2 ? 255 : 0);
  auto half = resize_rgb(stripes, {4, 2});
  ASSERT_TRUE(half.ok());
  // Weights fall linearly to zero two source pixels from the centre: 0.75 for the two nearest
  // columns, 0.25 for the next two. Inside, white gets 0.75 + 0.25 of a total of 2, or 127.5. At
  // the left edge the black column is repeated, leaving white 0.75 / 2, or 96; at the right edge
  // white gets 1.25 / 2, or 159.
  const int expected[4] = {96, 128, 128, 159};
  // i / 3 is the pixel index, and its remainder by 4 the column, so both rows and all channels
  // share the four expected values.
  for (size_t i = 0; i < half->data.size(); ++i) EXPECT_NEAR(half->data[i], expected[(i / 3) % 4], 2) << i;
}

// The image library's resampler aborted the process on ordinary reductions such as 449 to
// 384 pixels; every reduction must come out at its size with a flat colour left flat.
TEST(VisionImage, ReductionsOfAnySizeKeepAFlatColour) {
  const std::pair<int, int> sizes[] = {{449, 1}, {449, 7}, {447, 333}, {451, 333}, {1920, 1080}, {2000, 3}, {385, 385}};
  for (const auto& [w, h] : sizes) {
    RgbImage flat;
    flat.width = w;
    flat.height = h;
    // Three clearly different channel values also reveal channels that are swapped or mixed.
    for (int i = 0; i < w * h; ++i) flat.data.insert(flat.data.end(), {200, 100, 7});
    Size2 target = vision_target_size(w, h);
    auto small = resize_rgb(flat, target);
    ASSERT_TRUE(small.ok()) << w << "x" << h << ": " << small.error();
    EXPECT_EQ(small->width, target.width);
    EXPECT_EQ(small->height, target.height);
    ASSERT_EQ(small->data.size(), static_cast<size_t>(target.width) * target.height * 3);
    // The comparison is exact, because weights that add up to one leave a constant unchanged after
    // rounding. ASSERT stops at the first wrong pixel instead of reporting thousands.
    for (size_t i = 0; i < small->data.size(); i += 3)
      ASSERT_EQ((std::array<int, 3>{small->data[i], small->data[i + 1], small->data[i + 2]}),
                (std::array<int, 3>{200, 100, 7}))
          << w << "x" << h << " at " << i / 3;
  }
}

}  // namespace
}  // namespace orlu

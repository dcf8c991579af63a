// Drives the dispatcher with generated page calls, as a hostile or broken page would, through
// the headless shell and the fake platform, while a scripted server answers every request of
// the host (translation, vision, the model API, the update manifest) with broken and hostile
// bodies. Forked workers make the calls; a watchdog kills a worker that stops making progress.
//
//   bench_fuzz [--calls N] [--workers N] [--seed N] [--segment N] [--stall-seconds N]
//              [--answer-seconds N] [--only INDEX]
//
// It listens on the built-in backend address (127.0.0.1:54321), so run it on a loopback of
// its own: scripts/private-net.sh build/bench/bench_fuzz ... (scripts/test.sh does). Every
// call gets an index; the same seed makes the same calls, and --only INDEX repeats one call
// in the foreground (for a crash the summary names). The last line reads
//   fuzz: N calls, N answered, N crashed, N unanswered, peak N MB
// where peak is the largest resident size of one worker.
#include <httplib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatcher.hpp"
#include "config/settings.hpp"
#include "support/test_app.hpp"
#include "translator/translator_service.hpp"
#include "util/http.hpp"
#include "util/json_limits.hpp"

namespace orlu::fuzz {
namespace {

using Clock = std::chrono::steady_clock;
using Rng = std::mt19937_64;

struct Options {
  uint64_t calls = 1'000'000;
  int workers = 4;
  uint64_t seed = 20;
  uint64_t segment = 50'000;  // calls per worker process before a fresh one takes over
  int stall_seconds = 120;    // no progress for this long: the worker is killed
  int answer_seconds = 60;    // a call still unanswered this long after the last call is lost
  std::optional<uint64_t> only;
  int foreground = 0;  // 1 or 2: one worker in this process, for a debugger (2: the model API)
};

// ---------------------------------------------------------------------------------------
// Values a page could send.

const std::string& megabyte(bool valid_utf8) {
  static const std::string good(1 << 20, 'a');
  static const std::string bad = [] {
    std::string s(1 << 20, 'a');
    for (size_t i = 0; i < s.size(); i += 997) s[i] = static_cast<char>(0xff);
    return s;
  }();
  return valid_utf8 ? good : bad;
}

Json nested(size_t levels, Json inner = Json(1)) {
  for (size_t i = 0; i < levels; ++i) {
    Json wrap = (i % 2) ? Json::object() : Json::array();
    if (wrap.is_object())
      wrap["k"] = std::move(inner);
    else
      wrap.push_back(std::move(inner));
    inner = std::move(wrap);
  }
  return inner;
}

const char* const kBadUtf8[] = {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\x80", "\xf4\x90\x80\x80", "\xe3\x81", "\x80x"};
const char* const kPaths[] = {"",
                              "/",
                              "/dev/zero",
                              "/dev/null",
                              "/dev/tty",
                              "/proc/self/mem",
                              "/etc/passwd",
                              "missing.png",
                              "../../etc/shadow",
                              "C:\\a.png",
                              "file:///x.png"};

class Gen {
 public:
  Gen(uint64_t seed, uint64_t index, const std::string& fifo, const std::string& image)
      : rng_(seed * 0x9E3779B97F4A7C15ull ^ (index + 1) * 0xBF58476D1CE4E5B9ull), fifo_(fifo), image_(image) {}

  uint64_t below(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

  std::string bad_string() {
    switch (below(6)) {
      case 0: return pick(kBadUtf8);
      case 1: return std::string("x") + pick(kBadUtf8) + "y";
      case 2: return megabyte(true);
      case 3: return megabyte(false);
      case 4: return std::string("a\0b", 3);
      default: return std::string(below(64), static_cast<char>(below(256)));
    }
  }

  Json number() {
    static const double floats[] = {std::nan(""),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    1e308,
                                    -1e308,
                                    5e-324,
                                    -0.0,
                                    0.5,
                                    2.0,
                                    -0.25};
    switch (below(5)) {
      case 0: return Json(pick(floats));
      case 1: return Json(std::numeric_limits<int64_t>::min());
      case 2: return Json(std::numeric_limits<uint64_t>::max());
      case 3: return Json(static_cast<int64_t>(below(2000)) - 1000);
      default: return Json(std::uniform_real_distribution<double>(-2, 2)(rng_));
    }
  }

  // Anything at all, of any type, `budget` levels of ordinary nesting at most.
  Json any(int budget = 3) {
    switch (below(budget > 0 ? 9 : 6)) {
      case 0: return nullptr;
      case 1: return chance(0.5);
      case 2:
      case 3: return number();
      case 4: return bad_string();
      case 5: {
        static const size_t depths[] = {63, 64, 65, 66, 200, 1000, 10'000, 100'000};
        size_t d = chance(0.9) ? pick(depths) % 1000 + below(8) : pick(depths);
        return nested(d);
      }
      case 6: {
        Json a = Json::array();
        for (uint64_t i = below(5); i > 0; --i) a.push_back(any(budget - 1));
        return a;
      }
      default: {
        Json o = object();
        for (uint64_t i = below(5); i > 0; --i) o[key()] = any(budget - 1);
        return o;
      }
    }
  }

  // An ordered object copies its members when it grows, and the copy recurses per level: the
  // room for every key is made first, so a deep member is never copied.
  static Json object() {
    Json o = Json::object();
    o.get_ref<Json::object_t&>().reserve(16);
    return o;
  }

  std::string key() {
    static const char* const keys[] = {"fx",     "fy",      "fw", "fh",        "lang",       "text",
                                       "jwt",    "x",       "y",  "w",         "h",          "source",
                                       "target", "visible", "",   "__proto__", "constructor"};
    if (chance(0.1)) return bad_string().substr(0, 80);
    return pick(keys);
  }

  // A value a page could mean for `key`, near the edges of what it accepts.
  Json plausible(const std::string& key) {
    if (key == "fx" || key == "fy" || key == "fw" || key == "fh") {
      static const double edges[] = {0.0, 0.1, 0.5, 0.999, 1.0, 1.0000001, -0.0, 1e-9};
      return chance(0.6) ? Json(std::uniform_real_distribution<double>(0, 0.6)(rng_)) : Json(pick(edges));
    }
    if (key == "visible" || key == "honorific") return chance(0.5);
    if (key == "lang" || key == "sourceLang" || key == "targetLang" || key == "key") {
      static const char* const langs[] = {"ja", "ko", "zh-Hans-CN", "zh-Hant-TW", "en", "th", "JA", "", "x-unknown"};
      return pick(langs);
    }
    if (key == "path") {
      switch (below(4)) {
        case 0: return fifo_;
        case 1: return image_;
        case 2: return std::filesystem::path(image_).parent_path().string();
        default: return pick(kPaths);
      }
    }
    if (key == "jwt") return chance(0.8) ? Json("eyJ.fuzz.token") : Json(" ");
    if (key == "text") {
      static const char* const texts[] = {"こんにちは", "Hello", " ", "\xe2\x80\x94", "「はい」"};
      return chance(0.9) ? Json(std::string(pick(texts)) + std::to_string(below(5000))) : Json(bad_string());
    }
    if (key == "gameContext" || key == "glossary") return chance(0.5) ? Json("RPG") : Json(bad_string());
    if (key == "context") {
      Json a = Json::array();
      for (uint64_t i = below(4); i > 0; --i)
        a.push_back(chance(0.8) ? Json{{"source", "a"}, {"target", "b"}} : any(1));
      return a;
    }
    if (key == "regions") {
      Json a = Json::array();
      for (uint64_t i = below(4); i > 0; --i) {
        if (chance(0.5))
          a.push_back(Json::array({number(), 0.1, 0.2, 0.3}));
        else
          a.push_back(Json{{"x", 10}, {"y", 10}, {"w", 100}, {"h", number()}});
      }
      return a;
    }
    return any(1);
  }

 private:
  Rng rng_;
  std::string fifo_;
  std::string image_;
};

// The keys each command reads; commands without a row read none.
const std::map<std::string, std::vector<std::string>, std::less<>>& command_keys() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> keys = {
      {"set_overlay_visible", {"visible"}},
      {"set_interactive_regions", {"regions"}},
      {"remember_target", {"fx", "fy", "fw", "fh"}},
      {"ocr_screen_region_frac", {"fx", "fy", "fw", "fh", "lang"}},
      {"ocr_image_file", {"path", "lang"}},
      {"start_realtime", {"fx", "fy", "fw", "fh", "lang"}},
      {"translate_text",
       {"text", "sourceLang", "targetLang", "jwt", "gameContext", "glossary", "context", "honorific"}},
      {"ocr_vision_region", {"fx", "fy", "fw", "fh", "jwt"}},
      {"install_ocr_pack", {"key"}},
  };
  return keys;
}

struct Call {
  std::string command;
  Json args;
  std::optional<std::string> raw;  // the whole message as text, delivered as the bridge reads it
};

// The writer recurses once per level: arguments nested past what the host accepts are named,
// not written out.
std::string text_of(const Json& v) {
  if (json_limits::depth(v, 64) > 64) return "<nested deeper than 64 levels>";
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Call make_call(Gen& g) {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const auto& row : command_table()) all.push_back(row.name);
    return all;
  }();
  Call c;
  if (g.chance(0.06)) {
    static const char* const odd[] = {"", "PING", "ping ", "__proto__", "translate_text\0", "../ping", "plugin:x|y"};
    c.command = g.chance(0.5) ? std::string(g.pick(odd)) : g.bad_string().substr(0, 200);
  } else {
    c.command = std::string(names[g.below(names.size())]);
  }
  if (g.chance(0.04)) {
    c.args = g.any();
  } else {
    c.args = Gen::object();
    auto it = command_keys().find(c.command);
    if (it != command_keys().end())
      for (const auto& k : it->second)
        if (g.chance(0.9)) c.args[k] = g.chance(0.75) ? g.plausible(k) : g.any();
    if (g.chance(0.1)) c.args[g.key()] = g.any();
  }
  if (g.chance(0.03)) {
    // The message as text: sometimes cut short, nested beyond the bound or not UTF-8.
    std::string args = text_of(c.args);
    if (args.front() == '<') args = std::string(10'000, '[') + std::string(10'000, ']');
    switch (g.below(4)) {
      case 0: args = std::string(10'000, '[') + std::string(10'000, ']'); break;
      case 1: args = args.substr(0, g.below(args.size() + 1)); break;
      case 2: args = R"({"text":")" + std::string(g.pick(kBadUtf8)) + R"("})"; break;
      default: break;
    }
    c.raw = R"({"kind":"invoke","cmd":)" + Json(c.command).dump(-1, ' ', false, Json::error_handler_t::replace) +
            R"(,"args":)" + args + "}";
  }
  return c;
}

std::string describe_call(const Call& c) {
  std::string text = c.raw ? *c.raw : c.command + " " + text_of(c.args);
  return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

// ---------------------------------------------------------------------------------------
// The scripted server: every request, on any path, gets one of these answers.

struct Answer {
  int status;
  std::string body;
  std::string content_type = "application/json";
  bool cut = false;  // the connection closes halfway through the body
};

std::vector<Answer> hostile_answers() {
  auto repeat = [](const std::string& piece, size_t n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  std::vector<Answer> a = {
      {200, R"({"translation":"訳"})"},
      {200, R"({"text":"読んだ","ms":3})"},
      {200, R"({"candidates":[{"content":{"parts":[{"text":"訳"}]},"finishReason":"STOP"}]})"},
      {200, R"({"version":"0.0.1","platforms":{}})"},
      {200, R"({"version":"99.0.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.1:1/p","signature":"AAAA"}}})"},
      {200, std::string(3 << 20, '[')},
      {200, std::string(100, '[') + R"({"translation":"x"})" + std::string(100, ']')},
      {200, R"({"translation":"x","pad":[0)" + repeat(",0", 200'000) + "]}"},
      {200, "{\"translation\":\"\xff\xfe\"}"},
      {200, "{\"text\":\"\xc3\",\"ms\":1}"},
      {200, R"({"translation":")" + std::string(1 << 20, 'x') + R"("})"},
      {200, R"({"translation":5})"},
      {200, R"({"translation":null,"text":[],"ms":"NaN"})"},
      {200, R"({"text":"x","ms":1e999})"},
      {200, R"({"text":"x","ms":-1e308})"},
      {200, "[]"},
      {200, "\"just a string\""},
      {200, ""},
      {200, "<html>bad gateway</html>", "text/html"},
      {200, R"({"translation":"x")"},
      {200, R"({"translation":"x"})", "application/json", true},
      {401, R"({"error":"invalid jwt","code":"auth"})"},
      {402, R"({"error":"quota"})"},
      {429, R"({"error":{"code":429,"message":"slow down","status":"RESOURCE_EXHAUSTED"}})"},
      {500, R"({"error":"boom"})"},
      {503, std::string(2 << 20, '{')},
      {404, ""},
  };
  return a;
}

// Serves until killed; runs in its own process so that the workers' forks see no threads.
[[noreturn]] void serve(int port, uint64_t seed, int ready_fd) {
  static const std::vector<Answer> answers = hostile_answers();
  // Now and then a body over the host's size caps.
  static const std::string oversized(17 << 20, ' ');
  std::atomic<uint64_t> counter{seed};
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  auto handler = [&](const httplib::Request&, httplib::Response& res) {
    uint64_t n = counter.fetch_add(0x9E3779B97F4A7C15ull);
    n ^= n >> 31;
    n *= 0xBF58476D1CE4E5B9ull;
    n ^= n >> 29;
    if (n % 2000 == 0) {
      res.status = 200;
      res.set_content(oversized, "application/json");
      return;
    }
    const Answer& a = answers[n % answers.size()];
    res.status = a.status;
    if (a.status == 429) res.set_header("Retry-After", "99999999999999999999");
    if (!a.cut) {
      res.set_content(a.body, a.content_type);
      return;
    }
    res.set_content_provider(a.body.size() * 2, a.content_type, [&a](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) sink.write(a.body.data(), a.body.size() / 2);
      return offset == 0;
    });
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.set_payload_max_length(64 << 20);
  if (!server.bind_to_port("127.0.0.1", port)) {
    char fail = 0;
    (void)!::write(ready_fd, &fail, 1);
    _exit(1);
  }
  char ok = 1;
  (void)!::write(ready_fd, &ok, 1);
  ::close(ready_fd);
  server.listen_after_bind();
  _exit(0);
}

// The update manifest lives on an HTTPS address of its own; its requests go to the scripted
// server instead.
class ToScriptedServer : public http::Client {
 public:
  explicit ToScriptedServer(std::string base) : base_(std::move(base)) {}
  void start(http::Request r, http::Completion done) override {
    auto scheme = r.url.find("://");
    auto path = scheme == std::string::npos ? std::string::npos : r.url.find('/', scheme + 3);
    r.url = base_ + (path == std::string::npos ? "/" : r.url.substr(path));
    http::default_client().start(std::move(r), std::move(done));
  }

 private:
  std::string base_;
};

// ---------------------------------------------------------------------------------------
// Workers.

// What a worker shares with the watchdog; written by the worker only.
struct Slot {
  std::atomic<uint64_t> made;      // calls delivered so far
  std::atomic<uint64_t> answered;  // calls answered so far
  std::atomic<uint64_t> resolved;  // of those, answered with a value rather than an error
  std::atomic<uint64_t> lost;      // calls given up as unanswered at the end
  std::atomic<int> finished;
  char last[256];  // the call being delivered
};

class Counter : public shell::Responder {
 public:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    uint64_t in_flight = 0;
    Slot* slot = nullptr;
  };
  explicit Counter(Shared& s) : s_(s) {}
  void resolve(const Json&) override { done(true); }
  void reject(const std::string&) override { done(false); }

 private:
  void done(bool value) {
    if (answered_.exchange(true)) return;
    if (value) s_.slot->resolved.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(s_.mu);
    --s_.in_flight;
    s_.slot->answered.fetch_add(1, std::memory_order_relaxed);
    s_.cv.notify_all();
  }
  Shared& s_;
  std::atomic<bool> answered_{false};
};

// A game window under the overlay, so that the capture commands get past "no target".
void add_game(test::TestApp& t) {
  platform::FakeWindow game;
  game.id = 0x500;
  game.rect = {0, 0, 1280, 720};
  game.pid = 77;
  game.fill(30, 30, 30);
  t.desktop.add_window(game);
}

// A rig per worker: the test application with the translation provider of this worker.
struct Rig {
  Rig(bool direct, const std::string& server, ToScriptedServer& updates)
      : service(direct ? TranslationProvider(DirectProvider{server, &http::default_client(), std::chrono::seconds(10)})
                       : TranslationProvider(BackendProvider{config::backend_settings(), &http::default_client(),
                                                             std::chrono::seconds(10)})),
        host{t.app, t.regions, t.realtime, t.target, service, &t.updates} {
    t.updates.client = &updates;
  }
  test::TestApp t;
  TranslatorService service;
  Host host;
};

int run_segment(const Options& o, uint64_t begin, uint64_t end, bool direct, Slot* slot, const std::string& server) {
  ToScriptedServer updates(server);
  Rig rig(direct, server, updates);
  shell::ShellStart start;
  start.invoke_handler = [&rig](shell::PageCall c) { return invoke_handler(rig.host, std::move(c)); };
  if (!rig.t.shell.start(start)) return 3;
  add_game(rig.t);
  const std::string fifo = (rig.t.data.path() / "pipe.png").string();
  ::mkfifo(fifo.c_str(), 0600);
  const std::string image = (rig.t.data.path() / "image.png").string();
  if (FILE* f = std::fopen(image.c_str(), "wb")) {
    std::fputs("\x89PNG\r\n\x1a\n broken", f);
    std::fclose(f);
  }

  Counter::Shared shared;
  shared.slot = slot;
  const uint64_t window = 32;  // calls in flight at most: the task commands answer later
  for (uint64_t i = begin; i < end; ++i) {
    Gen g(o.seed, i, fifo, image);
    Call c = make_call(g);
    std::string d = describe_call(c);
    std::snprintf(slot->last, sizeof slot->last, "#%llu %s", static_cast<unsigned long long>(i), d.c_str());
    {
      std::unique_lock lock(shared.mu);
      shared.cv.wait(lock, [&] { return shared.in_flight < window; });
      ++shared.in_flight;
    }
    auto responder = std::make_shared<Counter>(shared);
    if (c.raw)
      rig.t.shell.post("main", *c.raw, responder);
    else
      rig.t.shell.call(g.chance(0.5) ? "main" : "overlay", c.command, c.args, responder);
    slot->made.fetch_add(1, std::memory_order_relaxed);
    // What the headless shell records for tests would otherwise pile up over the run.
    if (i % 1000 == 0) {
      for (const char* w : {"main", "overlay"})
        if (auto* window_ = rig.t.shell.headless_window(w)) window_->clear_ops();
      rig.t.shell.clear_events();
    }
  }
  {
    std::unique_lock lock(shared.mu);
    auto last = slot->answered.load();
    auto since = Clock::now();
    while (shared.in_flight > 0 && Clock::now() - since < std::chrono::seconds(o.answer_seconds)) {
      shared.cv.wait_for(lock, std::chrono::seconds(1));
      if (slot->answered.load() != last) {
        last = slot->answered.load();
        since = Clock::now();
      }
    }
    slot->lost.store(shared.in_flight);
  }
  slot->finished.store(1);
  std::fflush(nullptr);
  // Whatever still runs (a call that never answered, a realtime loop) is not waited for.
  _exit(0);
}

struct Totals {
  uint64_t calls = 0, answered = 0, resolved = 0, crashed = 0, unanswered = 0;
  long peak_kb = 0;
};

struct Segment {
  uint64_t begin, end;
};

struct Worker {
  pid_t pid;
  Segment segment;
  Slot* slot;
  uint64_t seen;
  Clock::time_point progress;
  bool killed = false;
};

void quiet() {
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) return;
  ::dup2(null, 1);
  ::dup2(null, 2);
  ::close(null);
}

int port_of(const std::string& url) {
  auto colon = url.rfind(':');
  return colon == std::string::npos ? 80 : std::atoi(url.c_str() + colon + 1);
}

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<uint64_t> {
      if (i + 1 >= argc) return std::nullopt;
      char* end = nullptr;
      uint64_t v = std::strtoull(argv[++i], &end, 10);
      if (!end || *end) return std::nullopt;
      return v;
    };
    std::optional<uint64_t> v = value();
    if (!v) {
      std::fprintf(stderr, "fuzz: %s needs a number\n", a.c_str());
      return false;
    }
    if (a == "--calls")
      o.calls = *v;
    else if (a == "--workers")
      o.workers = static_cast<int>(std::max<uint64_t>(1, *v));
    else if (a == "--seed")
      o.seed = *v;
    else if (a == "--segment")
      o.segment = std::max<uint64_t>(1, *v);
    else if (a == "--stall-seconds")
      o.stall_seconds = static_cast<int>(*v);
    else if (a == "--answer-seconds")
      o.answer_seconds = static_cast<int>(*v);
    else if (a == "--only")
      o.only = *v;
    else if (a == "--foreground")
      o.foreground = static_cast<int>(*v);
    else {
      std::fprintf(stderr, "fuzz: unknown option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

int run(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) return 2;
  const std::string server = config::backend_settings().url;
  // Calls run in the workers, answers come from the server; the parent only watches.
  int ready[2];
  if (::pipe(ready) != 0) return 2;
  pid_t server_pid = ::fork();
  if (server_pid == 0) {
    ::close(ready[0]);
    quiet();
    serve(port_of(server), o.seed, ready[1]);
  }
  ::close(ready[1]);
  char ok = 0;
  if (::read(ready[0], &ok, 1) != 1 || !ok) {
    std::fprintf(stderr, "fuzz: cannot listen at %s (run it through scripts/private-net.sh)\n", server.c_str());
    ::waitpid(server_pid, nullptr, 0);
    return 2;
  }
  ::close(ready[0]);

  if (o.foreground) {
    Slot slot{};
    if (o.foreground == 2) ::setenv("GEMINI_API_KEY", "AIzaFuzzKey", 1);
    return run_segment(o, 0, o.calls, o.foreground == 2, &slot, server);
  }
  if (o.only) {
    Slot slot{};
    pid_t pid = ::fork();
    if (pid == 0) run_segment(o, *o.only, *o.only + 1, *o.only % 2, &slot, server);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::kill(server_pid, SIGKILL);
    ::waitpid(server_pid, nullptr, 0);
    std::printf("call #%llu: %s\n", static_cast<unsigned long long>(*o.only),
                WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "the worker ended normally");
    return WIFSIGNALED(status) ? 1 : 0;
  }

  std::deque<Segment> todo;
  for (uint64_t b = 0; b < o.calls; b += o.segment) todo.push_back({b, std::min(o.calls, b + o.segment)});
  const size_t slots = static_cast<size_t>(o.workers);
  auto* shared = static_cast<Slot*>(
      ::mmap(nullptr, sizeof(Slot) * slots, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) return 2;
  std::vector<std::optional<Worker>> running(slots);
  Totals totals;
  auto started = Clock::now();

  auto launch = [&](size_t k) {
    Segment s = todo.front();
    todo.pop_front();
    Slot* slot = &shared[k];
    new (slot) Slot{};
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      quiet();
      // The direct provider reads its key from the environment at every request.
      if (s.begin / o.segment % 2) ::setenv("GEMINI_API_KEY", "AIzaFuzzKey", 1);
      _exit(run_segment(o, s.begin, s.end, s.begin / o.segment % 2, slot, server));
    }
    running[k] = Worker{pid, s, slot, 0, Clock::now()};
  };

  auto settle = [&](Worker& w, int status, const rusage& usage) {
    totals.peak_kb = std::max(totals.peak_kb, usage.ru_maxrss);
    uint64_t made = w.slot->made.load(), answered = w.slot->answered.load();
    totals.answered += answered;
    totals.resolved += w.slot->resolved.load();
    bool clean = !w.killed && WIFEXITED(status) && WEXITSTATUS(status) == 0 && w.slot->finished.load();
    if (clean) {
      totals.unanswered += w.slot->lost.load();
      totals.calls += made;
      return;
    }
    // Calls delivered but not answered were lost with the worker; the rest run again.
    uint64_t lost = made - answered;
    if (w.killed) {
      totals.unanswered += lost;
      std::fprintf(stderr, "fuzz: worker stalled, killed; last call %s\n", w.slot->last);
    } else {
      uint64_t crashed = std::max<uint64_t>(lost, 1);
      totals.crashed += crashed;
      made = std::max(made, answered + crashed);
      std::fprintf(stderr, "fuzz: worker %s; last call %s\n",
                   WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exited with a failure", w.slot->last);
    }
    totals.calls += made;
    if (w.segment.begin + made < w.segment.end) todo.push_front({w.segment.begin + made, w.segment.end});
  };

  for (;;) {
    for (size_t k = 0; k < slots; ++k)
      if (!running[k] && !todo.empty()) launch(k);
    bool any = false;
    for (size_t k = 0; k < slots; ++k) {
      if (!running[k]) continue;
      any = true;
      Worker& w = *running[k];
      int status = 0;
      rusage usage{};
      pid_t done = ::wait4(w.pid, &status, WNOHANG, &usage);
      if (done == w.pid) {
        settle(w, status, usage);
        running[k].reset();
        continue;
      }
      uint64_t seen = w.slot->made.load() + w.slot->answered.load();
      if (seen != w.seen) {
        w.seen = seen;
        w.progress = Clock::now();
      } else if (!w.slot->finished.load() && !w.killed &&
                 Clock::now() - w.progress > std::chrono::seconds(o.stall_seconds)) {
        w.killed = true;
        ::kill(w.pid, SIGKILL);
      }
    }
    if (!any && todo.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(server_pid, SIGKILL);
  ::waitpid(server_pid, nullptr, 0);

  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("fuzz: seed %llu, %d workers, %.0f s, %.0f calls/s; %llu answered with a value, %llu with an error\n",
              static_cast<unsigned long long>(o.seed), o.workers, seconds,
              static_cast<double>(totals.calls) / std::max(seconds, 1e-9),
              static_cast<unsigned long long>(totals.resolved),
              static_cast<unsigned long long>(totals.answered - totals.resolved));
  std::printf("fuzz: %llu calls, %llu answered, %llu crashed, %llu unanswered, peak %ld MB\n",
              static_cast<unsigned long long>(totals.calls), static_cast<unsigned long long>(totals.answered),
              static_cast<unsigned long long>(totals.crashed), static_cast<unsigned long long>(totals.unanswered),
              (totals.peak_kb + 1023) / 1024);
  return totals.crashed || totals.unanswered ? 1 : 0;
}

}  // namespace
}  // namespace orlu::fuzz

int main(int argc, char** argv) { return orlu::fuzz::run(argc, argv); }

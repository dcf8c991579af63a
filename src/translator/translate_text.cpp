// The translate_text and translator_stats commands.
#include <memory>

#include "core/app.hpp"
#include "shell/args.hpp"
#include "translator/requests.hpp"
#include "translator/translate_text.hpp"
#include "util/console.hpp"
#include "util/tasks.hpp"
#include "util/text.hpp"

namespace orlu {

namespace {

// Retries after the first attempt, so one miss makes at most three attempts.
constexpr int kMaxRetries = 2;
constexpr std::chrono::milliseconds kRetryStep{300};

using args::invalid;
using args::mismatch;

// A null argument counts as missing, and so does any argument when the arguments are not an
// object; the readers below then use their default.
const Json* find_arg(const shell::PageCall& call, const char* key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() || it->is_null() ? nullptr : &*it;
}

// Accepts a pair of strings or an object with string fields source and target. Further object keys
// are ignored, but an array must have exactly two elements.
Result<ContextLine> context_line(const Json& v) {
  if (v.is_array()) {
    if (v.size() != 2)
      return err("invalid length " + std::to_string(v.size()) + ", expected struct ContextLine with 2 elements");
    for (const auto& e : v)
      if (!e.is_string()) return err(mismatch(e, "a string"));
    return ContextLine{v[0].get<std::string>(), v[1].get<std::string>()};
  }
  if (!v.is_object()) return err(mismatch(v, "struct ContextLine"));
  ContextLine line;
  // Both arrays share one index, so their order must match; it also decides which missing field is
  // reported first.
  std::string* fields[] = {&line.source, &line.target};
  const char* names[] = {"source", "target"};
  for (int i = 0; i < 2; ++i) {
    auto it = v.find(names[i]);
    if (it == v.end()) return err(std::string("missing field `") + names[i] + "`");
    if (!it->is_string()) return err(mismatch(*it, "a string"));
    *fields[i] = it->get<std::string>();
  }
  return line;
}

Result<std::vector<ContextLine>> read_context(const shell::PageCall& call) {
  const Json* v = find_arg(call, "context");
  if (!v) return std::vector<ContextLine>{};
  if (!v->is_array()) return invalid(call, "context", mismatch(*v, "a sequence"));
  std::vector<ContextLine> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    auto line = context_line(item);
    if (!line) return invalid(call, "context", line.error());
    out.push_back(std::move(*line));
  }
  return out;
}

Result<bool> read_honorific(const shell::PageCall& call) {
  const Json* v = find_arg(call, "honorific");
  if (!v) return false;
  if (!v->is_boolean()) return invalid(call, "honorific", mismatch(*v, "a boolean"));
  return v->get<bool>();
}

// A blank game context or glossary is the same as none.
std::optional<std::string> unless_blank(std::optional<std::string> s) {
  if (s && text::is_blank(*s)) return std::nullopt;
  return s;
}

// The languages are echoed as the request holds them, so a page that sent no target sees th.
Json result_json(std::string text, const char* provider, bool cached, const TranslateRequest& r) {
  Json out = Json::object();
  out["text"] = std::move(text);
  out["provider"] = provider;
  out["cached"] = cached;
  out["source_lang"] = r.source_lang;
  out["target_lang"] = r.target_lang;
  return out;
}

// One miss: the attempts and the waits between them. An attempt's answer comes back as a
// task and the waits run on the runtime's timer, so a call that waits on a slow server or
// between attempts holds neither a worker nor a lock.
struct Attempts {
  App* app;
  TranslatorService* service;
  shell::PageCall call;
  TranslateRequest request;
  uint64_t key;
  int retries = 0;

  // The callback owns the object, which keeps the call and the request alive until the answer
  // arrives. Moving the pointer leaves the object where it is, so the reference stays valid.
  static void run(std::shared_ptr<Attempts> self) {
    const Attempts& a = *self;
    translate_once(
        a.service->provider_config(), *a.app, a.request,
        [self = std::move(self)](TranslateOutcome text) mutable { after(std::move(self), std::move(text)); });
  }

  static void after(std::shared_ptr<Attempts> self, TranslateOutcome text) {
    if (!text && text.error().retry && self->retries < kMaxRetries) {
      ++self->retries;
      console::out("[translator] network error \xe2\x80\x94 retry " + std::to_string(self->retries) + "/2");
      // The count is already raised here, so the waits are 300 ms and then 600 ms.
      auto wait = kRetryStep * self->retries;
      self->app->tasks.spawn_after(wait, [self] { run(self); });
      return;
    }
    self->finish(std::move(text));
  }

  void finish(TranslateOutcome text) {
    if (!text) {
      call.reject(std::string(text.error().text()));
      return;
    }
    // The cache gets a copy, since the text is still needed for the answer. A refused store
    // rejects the call although the translation succeeded, and the call is not counted as a miss.
    auto stored = service->cache_store(key, *text);
    if (!stored) {
      call.reject(stored.error());
      return;
    }
    uint64_t misses = service->count_miss();
    const char* name = service->provider_name();
    console::out("[translator] cache MISS (misses=" + std::to_string(misses) + ") \xe2\x80\x94 called " + name);
    call.resolve(result_json(std::move(*text), name, false, request));
  }
};

}  // namespace

Result<TranslateRequest> read_translate_args(const shell::PageCall& call) {
  TranslateRequest r;
  ORLU_TRY(r.text, args::string(call, "text"));
  ORLU_TRY(r.source_lang, args::string(call, "sourceLang"));
  ORLU_TRY(auto target, args::opt_string(call, "targetLang"));
  ORLU_TRY(r.jwt, args::opt_string(call, "jwt"));
  ORLU_TRY(auto game_context, args::opt_string(call, "gameContext"));
  ORLU_TRY(auto glossary, args::opt_string(call, "glossary"));
  ORLU_TRY(r.context, read_context(call));
  ORLU_TRY(r.honorific, read_honorific(call));
  // Set before the cache key is computed, so a missing target and an explicit th share an entry.
  r.target_lang = target.value_or("th");
  r.game_context = unless_blank(std::move(game_context));
  r.glossary = unless_blank(std::move(glossary));
  return r;
}

void translate_text_task(App& app, TranslatorService& service, shell::PageCall call) {
  auto request = read_translate_args(call);
  if (!request) {
    call.reject(request.error());
    return;
  }
  if (text::is_blank(request->text)) {
    call.reject("empty text to translate");
    return;
  }
  // The token is required before the cache is consulted, so a stored translation is not handed out
  // without one either. Here it only has to be present and not blank.
  if (!request->jwt || text::is_blank(*request->jwt)) {
    // Only the length is logged, not the token: 0 for a missing or empty one, 3 for three spaces.
    size_t len = request->jwt ? request->jwt->size() : 0;
    append_log_line(app, "[translate] error=auth reason=no_jwt_gate jwt_len=" + std::to_string(len));
    call.reject(std::string(error_text(ErrorKind::Auth)));
    return;
  }

  uint64_t key = translation_cache_key(*request);
  auto cached = service.cache_lookup(key);
  if (!cached) {
    call.reject(cached.error());
    return;
  }
  // The outer result tells whether the cache could be read, the inner optional whether it held the
  // key.
  if (*cached) {
    uint64_t hits = service.count_hit();
    console::out("[translator] cache HIT (hits=" + std::to_string(hits) + ") \xe2\x80\x94 no API call");
    call.resolve(result_json(std::move(**cached), service.provider_name(), true, *request));
    return;
  }

  // The application and the service are held as plain pointers and must outlive the last attempt.
  // The retry count is left to its default of 0.
  auto attempts = std::make_shared<Attempts>(Attempts{&app, &service, std::move(call), std::move(*request), key});
  Attempts::run(std::move(attempts));
}

// Two separate reads, not one snapshot: a miss counted between them is already included.
Result<Json> translator_stats(TranslatorService& service) {
  Json out = Json::object();
  out["hits"] = service.hits();
  out["misses"] = service.misses();
  return out;
}

}  // namespace orlu

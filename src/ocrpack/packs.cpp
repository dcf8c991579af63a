/*
 * Matches pack keys with recognizer tags and keeps the state of the running install and the last
 * result, each behind its own mutex. An install claims its slot with begin_pack_install, records
 * its result and then calls end_pack_install; packs_status_json relies on that order when it reads
 * both.
 */
#include "ocrpack/packs.hpp"

#include <mutex>

#include "util/text.hpp"

namespace orlu::ocrpack {

namespace {

// Keys and statuses are constants of this module; the slots point at them, never copy.
std::mutex installing_mu;
// begin_pack_install takes installing_mu and then last_mu; code that needs both must keep that
// order to avoid a deadlock.
std::optional<InstallingPack> installing_slot;
std::mutex last_mu;
std::optional<LastPackResult> last_slot;

}  // namespace

const OcrPack* find_pack(std::string_view key) {
  for (const auto& p : OCR_PACKS)
    if (p.key == key) return &p;
  return nullptr;
}

// "zh-hans-cn" matches "zh-Hans-CN", but "ja-JP" does not match "ja".
bool key_matches_tag(std::string_view key, std::string_view tag) {
  return key.size() == tag.size() && text::ascii_lower(key) == text::ascii_lower(tag);
}

std::vector<PackStatus> pack_statuses(const std::vector<std::string>& installed_tags) {
  std::vector<PackStatus> out;
  for (const auto& p : OCR_PACKS) {
    bool installed = false;
    for (const auto& tag : installed_tags) installed = installed || key_matches_tag(p.key, tag);
    out.push_back({p.key, installed});
  }
  return out;
}

// False means either an unknown key or a slot already taken; install_ocr_pack_task rules out the
// first before calling, so it can answer "busy".
bool begin_pack_install(std::string_view key) {
  const OcrPack* pack = find_pack(key);
  if (!pack) return false;
  std::lock_guard lock(installing_mu);
  if (installing_slot) return false;
  // Keeps the table's key, not the argument, whose text may be gone before the install ends.
  installing_slot = InstallingPack{pack->key, std::chrono::steady_clock::now()};
  // Emptied while the slot is held, so no status answer shows the new install together
  // with the previous result.
  std::lock_guard last(last_mu);
  last_slot.reset();
  return true;
}

// Clears the slot whoever holds it, so only the install that claimed it may call this.
void end_pack_install() {
  std::lock_guard lock(installing_mu);
  installing_slot.reset();
}

// The status is kept as a view, so callers must pass text that lives as long as the process, such
// as a literal.
void set_last_pack_result(std::string_view key, std::string_view status) {
  const OcrPack* pack = find_pack(key);
  if (!pack) return;
  std::lock_guard lock(last_mu);
  last_slot = LastPackResult{pack->key, status};
}

std::optional<InstallingPack> installing_pack() {
  std::lock_guard lock(installing_mu);
  return installing_slot;
}

std::optional<LastPackResult> last_pack_result() {
  std::lock_guard lock(last_mu);
  return last_slot;
}

Json packs_status_json(bool supported, const std::vector<std::string>& installed_tags) {
  // Read before the last result on purpose: finish stores the result before freeing the slot, so
  // if the slot is seen empty after an install, its result is already there to read.
  auto installing = installing_pack();
  auto last = last_pack_result();
  Json packs = Json::array();
  for (const auto& s : pack_statuses(installed_tags)) packs.push_back(Json{{"key", s.key}, {"installed", s.installed}});
  Json out = Json::object();
  out["supported"] = supported;
  out["packs"] = std::move(packs);
  if (installing) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - installing->start);
    out["installing_key"] = installing->key;
    out["installing_secs"] = static_cast<uint64_t>(secs.count() < 0 ? 0 : secs.count());
  } else {
    out["installing_key"] = nullptr;
    out["installing_secs"] = nullptr;
  }
  if (last) {
    out["last_key"] = last->key;
    out["last_status"] = last->status;
  } else {
    out["last_key"] = nullptr;
    out["last_status"] = nullptr;
  }
  out["timeout_secs"] = PACK_INSTALL_TIMEOUT_SECS;
  return out;
}

std::string pack_outcome_text(const platform::InstallerOutcome& outcome) {
  if (!outcome.exited()) return outcome.word();
  if (outcome.code() == 0) return "exit_ok";
  return "exit_nonzero code=" + std::to_string(outcome.code());
}

// The codes are those pack_installer_script exits with; zero is handled by the caller.
std::string_view installer_exit_reason(int32_t code) {
  if (code == 1) return "not_installed_after_attempt";
  if (code == 4) return "staged_rollback";
  return "unexpected_exit";
}

}  // namespace orlu::ocrpack

// Written by tools/wire.mjs from web/shared/wire.json; edit the description and run the tool again.
#pragma once
#include <optional>
#include <string_view>

namespace orlu {

// The kinds a command rejects with; the pages compare a rejection with exactly these texts.
enum class ErrorKind {
  Auth,  // no or a refused access token, or the backend is not configured
  Network,  // the backend could not be reached or did not answer in time
  Quota,  // the model API's quota is used up
  Other,  // any other failure
  TooLong,  // the text or image is too large for the backend
  Rate,  // the player translates faster than the backend allows
  Busy,  // the backend's model is overloaded
  OcrPackMissing,  // no on-device recognizer for the language
  TargetLost,  // the remembered window is gone or hidden
  CannotRender,  // the remembered window gives no pixels
};

constexpr std::string_view error_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Auth: return "auth";
    case ErrorKind::Network: return "network";
    case ErrorKind::Quota: return "quota";
    case ErrorKind::Other: return "other";
    case ErrorKind::TooLong: return "too_long";
    case ErrorKind::Rate: return "rate";
    case ErrorKind::Busy: return "busy";
    case ErrorKind::OcrPackMissing: return "ocr_pack_missing";
    case ErrorKind::TargetLost: return "target_lost";
    case ErrorKind::CannotRender: return "cannot_render";
  }
  return "other";
}

constexpr std::optional<ErrorKind> error_kind_of(std::string_view text) {
  if (text == "auth") return ErrorKind::Auth;
  if (text == "network") return ErrorKind::Network;
  if (text == "quota") return ErrorKind::Quota;
  if (text == "other") return ErrorKind::Other;
  if (text == "too_long") return ErrorKind::TooLong;
  if (text == "rate") return ErrorKind::Rate;
  if (text == "busy") return ErrorKind::Busy;
  if (text == "ocr_pack_missing") return ErrorKind::OcrPackMissing;
  if (text == "target_lost") return ErrorKind::TargetLost;
  if (text == "cannot_render") return ErrorKind::CannotRender;
  return std::nullopt;
}

}  // namespace orlu

// The commands by name.
namespace orlu::command {
inline constexpr const char kPing[] = "ping";
inline constexpr const char kOsInfo[] = "os_info";
inline constexpr const char kLogInfo[] = "log_info";
inline constexpr const char kOpenLogDir[] = "open_log_dir";
inline constexpr const char kAutostartStatus[] = "autostart_status";
inline constexpr const char kSetAutostart[] = "set_autostart";
inline constexpr const char kUpdateSupport[] = "update_support";
inline constexpr const char kCheckForUpdate[] = "check_for_update";
inline constexpr const char kOverlayVisible[] = "overlay_visible";
inline constexpr const char kSetOverlayVisible[] = "set_overlay_visible";
inline constexpr const char kSetInteractiveRegions[] = "set_interactive_regions";
inline constexpr const char kRememberTarget[] = "remember_target";
inline constexpr const char kOcrScreenRegionFrac[] = "ocr_screen_region_frac";
inline constexpr const char kOcrImageFile[] = "ocr_image_file";
inline constexpr const char kOcrVisionRegion[] = "ocr_vision_region";
inline constexpr const char kOcrAvailableLanguages[] = "ocr_available_languages";
inline constexpr const char kOcrPacksStatus[] = "ocr_packs_status";
inline constexpr const char kInstallOcrPack[] = "install_ocr_pack";
inline constexpr const char kStartRealtime[] = "start_realtime";
inline constexpr const char kStopRealtime[] = "stop_realtime";
inline constexpr const char kTranslateText[] = "translate_text";
inline constexpr const char kTranslatorStats[] = "translator_stats";
}  // namespace orlu::command

// The argument keys the pages send.
namespace orlu::arg {
inline constexpr const char kContext[] = "context";
inline constexpr const char kEnabled[] = "enabled";
inline constexpr const char kFh[] = "fh";
inline constexpr const char kFw[] = "fw";
inline constexpr const char kFx[] = "fx";
inline constexpr const char kFy[] = "fy";
inline constexpr const char kGameContext[] = "gameContext";
inline constexpr const char kGlossary[] = "glossary";
inline constexpr const char kHonorific[] = "honorific";
inline constexpr const char kJwt[] = "jwt";
inline constexpr const char kKey[] = "key";
inline constexpr const char kLang[] = "lang";
inline constexpr const char kPath[] = "path";
inline constexpr const char kRegions[] = "regions";
inline constexpr const char kSourceLang[] = "sourceLang";
inline constexpr const char kTargetLang[] = "targetLang";
inline constexpr const char kText[] = "text";
inline constexpr const char kVisible[] = "visible";
}  // namespace orlu::arg

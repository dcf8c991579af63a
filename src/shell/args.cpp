/*
 * Turns the JSON arguments of a page call into typed C++ values, or into a rejection text naming
 * the key, the command and the reason. A reader looks its key up with find, checks the JSON type
 * and converts; an absent key is reported through missing, a wrong type through mismatch, and both
 * are wrapped by invalid. Lists of regions pass through region_input element by element. Numbers
 * are checked for their type, not for range or sign, so callers must judge the values themselves.
 */
#include "shell/args.hpp"

#include <cmath>

namespace orlu::args {

Err invalid(const std::string& command, const char* key, const std::string& reason) {
  return err("invalid args `" + std::string(key) + "` for command `" + command + "`: " + reason);
}

Err invalid(const shell::PageCall& call, const char* key, const std::string& reason) {
  return invalid(call.command, key, reason);
}

// For the integer 3 where text is wanted this gives "invalid type: integer `3`, expected a
// string".
std::string mismatch(const Json& v, const std::string& expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}

namespace {

Err missing(const shell::PageCall& call, const char* key) {
  return invalid(call, key, "command " + call.command + " missing required key " + key);
}

// Null when the arguments are no object or lack the key; a key holding JSON null still gives a
// pointer. The pointer leads into call.args, so it is good only while the call lives unchanged.
const Json* find(const shell::PageCall& call, const char* key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

// Accepts [x, y, w, h] or an object with those four names. An array must have exactly four
// elements, while further keys of an object are ignored.
Result<RegionInput> region_input(const Json& v) {
  auto num = [](const Json& n) { return n.is_number(); };
  if (v.is_array()) {
    if (v.size() != 4)
      return err("invalid length " + std::to_string(v.size()) + ", expected struct RegionInput with 4 elements");
    for (const auto& e : v)
      if (!num(e)) return err(mismatch(e, "f64"));
    return RegionInput{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
  }
  if (v.is_object()) {
    RegionInput r;
    double* fields[] = {&r.x, &r.y, &r.w, &r.h};
    const char* names[] = {"x", "y", "w", "h"};
    // The two arrays are paired by index, so their order must match; it also decides which bad
    // field is reported first.
    for (int i = 0; i < 4; ++i) {
      auto it = v.find(names[i]);
      if (it == v.end()) return err(std::string("missing field `") + names[i] + "`");
      if (!num(*it)) return err(mismatch(*it, "f64"));
      *fields[i] = it->get<double>();
    }
    return r;
  }
  return err(mismatch(v, "struct RegionInput"));
}

// A page's value as JSON text; a string argument may hold bytes that are not UTF-8.
std::string shown(const Json& v) { return dump_lossy(v); }

}  // namespace

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + shown(v) + "`";
    case Json::value_t::number_float: return "floating point `" + shown(v) + "`";
    case Json::value_t::string: return "string " + shown(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

Result<double> f64(const shell::PageCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return missing(call, key);
  // Integers pass as well: 3 is read as 3.0.
  if (!v->is_number()) return invalid(call, key, mismatch(*v, "f64"));
  return v->get<double>();
}

Result<bool> boolean(const shell::PageCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return missing(call, key);
  if (!v->is_boolean()) return invalid(call, key, mismatch(*v, "a boolean"));
  return v->get<bool>();
}

Result<std::string> string(const shell::PageCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return missing(call, key);
  if (!v->is_string()) return invalid(call, key, mismatch(*v, "a string"));
  return v->get<std::string>();
}

Result<std::optional<std::string>> opt_string(const shell::PageCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(call, key, mismatch(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::vector<RegionInput>> regions(const shell::PageCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return missing(call, key);
  if (!v->is_array()) return invalid(call, key, mismatch(*v, "a sequence"));
  std::vector<RegionInput> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    auto r = region_input(e);
    // One bad element fails the whole list; region_input knows neither key nor command, so they
    // are added here.
    if (!r) return invalid(call, key, r.error());
    out.push_back(*r);
  }
  return out;
}

Result<RegionFrac> region_frac(const shell::PageCall& call) {
  ORLU_TRY(double fx, f64(call, "fx"));
  ORLU_TRY(double fy, f64(call, "fy"));
  ORLU_TRY(double fw, f64(call, "fw"));
  ORLU_TRY(double fh, f64(call, "fh"));
  return RegionFrac{fx, fy, fw, fh};
}

}  // namespace orlu::args

/*
 * Finds an env file by walking up from the working directory and puts its assignments into the
 * process environment. The text is consumed through one shrinking view: each parse step takes an
 * assignment, a blank line or a comment off its front, and the loop ends when nothing is left. An
 * assignment takes effect before the next one is parsed.
 */
#include "app/env_file.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "util/text.hpp"

namespace orlu {

namespace fs = std::filesystem;

Result<fs::path> find_env_file(const fs::path& start, std::string_view name) {
  fs::path dir = start;
  while (true) {
    fs::path candidate = dir / name;
    std::error_code ec;
    auto st = fs::status(candidate, ec);
    // A missing path or a non-directory on the way only means the file is not here, so the search
    // climbs; another failure, such as denied access, ends it.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      return err("metadata " + candidate.string() + ": " + ec.message());
    if (!ec && fs::is_regular_file(st)) return candidate;
    // The root is its own parent, and a relative start runs out of parents; either one ends the
    // loop.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return err("no " + std::string(name) + " file found");
    dir = dir.parent_path();
  }
}

namespace {

bool is_key_char(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  // Digits and dots count only after the first character: `A1.b` is a key, while `1A` yields none.
  return !first && ((c >= '0' && c <= '9') || c == '.');
}

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct Assignment {
  std::string key, value;
};

// One line: blank and comment lines answer an empty key; nullopt means unparseable.
// A double-quoted value may continue over following lines, so the reader takes the rest.
std::optional<Assignment> parse_line(std::string_view& rest) {
  size_t eol = rest.find('\n');
  std::string_view line = strip(rest.substr(0, eol));
  // Stops at the end of the text, so a last line without a newline leaves an empty view.
  auto advance = [&](size_t n) { rest = n >= rest.size() ? std::string_view{} : rest.substr(n); };
  if (line.empty() || line.front() == '#') {
    advance(eol == std::string_view::npos ? rest.size() : eol + 1);
    return Assignment{};
  }
  if (line.substr(0, 7) == "export ") line = strip(line.substr(7));
  size_t i = 0;
  while (i < line.size() && is_key_char(line[i], i == 0)) ++i;
  if (i == 0) return std::nullopt;
  Assignment a{std::string(line.substr(0, i)), {}};
  std::string_view after = strip(line.substr(i));
  if (after.empty() || after.front() != '=') return std::nullopt;
  std::string_view value = strip(after.substr(1));

  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    // `value` is a view into the same buffer as `rest`, so the pointer difference below is an
    // offset in `rest`. Copying the line into a string would break this.
    char quote = value.front();
    // Search the closing quote in the whole remaining text (multi-line values).
    size_t vstart = static_cast<size_t>(value.data() - rest.data()) + 1;
    std::string out;
    size_t j = vstart;
    for (; j < rest.size(); ++j) {
      char c = rest[j];
      if (c == quote) break;
      // Escapes work in double quotes only: "a\tb" gives a tab, while 'a\tb' keeps the backslash.
      // An unlisted character stands for itself, so an escaped quote does not end the value.
      if (quote == '"' && c == '\\' && j + 1 < rest.size()) {
        char n = rest[++j];
        switch (n) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          default: out += n;
        }
        continue;
      }
      out += c;
    }
    if (j >= rest.size()) return std::nullopt;  // unterminated quote
    std::string_view tail = rest.substr(j + 1);
    size_t tail_eol = tail.find('\n');
    std::string_view trailing = strip(tail.substr(0, tail_eol));
    if (!trailing.empty() && trailing.front() != '#') return std::nullopt;
    a.value = std::move(out);
    advance(j + 1 + (tail_eol == std::string_view::npos ? tail.size() : tail_eol + 1));
    return a;
  }
  // Unquoted: an inline comment starts at " #".
  size_t hash = value.find(" #");
  // `a#b` stays whole, while `a #b` becomes `a`.
  if (hash != std::string_view::npos) value = strip(value.substr(0, hash));
  a.value = std::string(value);
  advance(eol == std::string_view::npos ? rest.size() : eol + 1);
  return a;
}

}  // namespace

Outcome apply_env_text(std::string_view contents) {
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  std::string_view rest = contents;
  size_t line_no = 0;
  while (!rest.empty()) {
    ++line_no;
    auto a = parse_line(rest);
    if (!a) return err("line " + std::to_string(line_no) + ": cannot parse");
    if (a->key.empty()) continue;
    const char* existing = std::getenv(a->key.c_str());
    // A value already present wins, unless it is not valid UTF-8; then the file's value replaces
    // it.
    if (existing && text::is_valid_utf8(existing)) continue;
    ::setenv(a->key.c_str(), a->value.c_str(), 1);
  }
  return {};
}

Outcome load_env_file(std::string_view name) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return err("current dir: " + ec.message());
  ORLU_TRY(fs::path file, find_env_file(cwd, name));
  std::ifstream in(file, std::ios::binary);
  if (!in) return err("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return apply_env_text(ss.str());
}

}  // namespace orlu

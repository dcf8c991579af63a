/*
 * Pins down the address helpers with tables of literal inputs: which addresses parse, how one
 * falls into parts, where a redirect leads, and how a base and a path are put together. No network
 * is used.
 */
#include <gtest/gtest.h>

#include "util/url.hpp"

namespace orlu {
namespace {

TEST(Url, AddressesAreParsedBeforeUse) {
  // The rejected rows break one rule each: a missing host or scheme, a scheme that starts with a
  // digit, a port that is empty, not numeric or six digits long, an unclosed bracket, a blank, a
  // control byte.
  const std::pair<const char*, bool> cases[] = {
      {"https://updates.example/latest.json", true},
      {"https://127.0.0.1:54330/latest.json", true},
      {"https://[::1]:8443/latest.json", true},
      {"https://user@updates.example/", true},
      {"http://updates.example/latest.json", true},  // parseable; the caller decides on the scheme
      {"https://", false},
      {"https:///latest.json", false},
      {"updates.example/latest.json", false},
      {"://updates.example/", false},
      {"1https://updates.example/", false},
      {"https://host:port/latest.json", false},
      {"https://host:/latest.json", false},
      {"https://host:123456/latest.json", false},
      {"https://[::1/latest.json", false},
      {"https://up dates.example/", false},
      {"https://updates.example/\x7f", false},
      {"", false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(url::parseable(address), ok) << address;
}

TEST(Url, PartsOfAnAddress) {
  // Parts come back as written: the scheme keeps its capitals and the host its brackets. The user
  // name stays in the authority but is not part of the host.
  auto p = url::split("HTTPS://me@[::1]:8443/a/b?c#d");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scheme, "HTTPS");
  EXPECT_EQ(p->authority, "me@[::1]:8443");
  EXPECT_EQ(p->host, "[::1]");
  EXPECT_EQ(p->port, "8443");
  EXPECT_EQ(p->rest, "/a/b?c#d");
  auto bare = url::split("http://host");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->host, "host");
  // A port that is not written is absent; no default for the scheme is filled in.
  EXPECT_FALSE(bare->port);
  EXPECT_EQ(bare->rest, "");
  EXPECT_FALSE(url::split("host/path"));
}

TEST(Url, RedirectTargetsResolveAgainstTheAddressTheyCameFrom) {
  const struct {
    const char* base;
    const char* location;
    const char* resolved;
  } cases[] = {
      {"https://a.example/dir/latest.json", "https://b.example/x.json", "https://b.example/x.json"},
      {"https://a.example/dir/latest.json", "http://b.example/x.json", "http://b.example/x.json"},
      {"https://a.example/dir/latest.json", "/other.json", "https://a.example/other.json"},
      {"https://a.example/dir/latest.json", "//b.example/x.json", "https://b.example/x.json"},
      {"https://a.example/dir/latest.json", "next.json", "https://a.example/dir/next.json"},
      {"https://a.example", "next.json", "https://a.example/next.json"},
      {"https://a.example", "/next.json", "https://a.example/next.json"},
  };
  // A bare name replaces the last path segment, so next.json against /dir/latest.json gives
  // /dir/next.json.
  for (const auto& c : cases) EXPECT_EQ(url::resolve(c.base, c.location), c.resolved) << c.base << " + " << c.location;
}

TEST(Url, JoinDropsTheBasesTrailingSlashes) {
  EXPECT_EQ(url::join("http://127.0.0.1:54321", "/functions/v1/translate"),
            "http://127.0.0.1:54321/functions/v1/translate");
  EXPECT_EQ(url::join("https://x.example//", "/v1"), "https://x.example/v1");
  EXPECT_EQ(url::join("", "/v1"), "/v1");
}

}  // namespace
}  // namespace orlu

/*
 * Checks the content security policy as one exact string, and the part of it that is derived from
 * the backend's address. The policy test takes that part from backend_connect_sources itself, so
 * only the table of addresses below it proves the derivation right.
 */
#include <gtest/gtest.h>

#include "config/security_policy.hpp"
#include "config/settings.hpp"

namespace orlu::config {
namespace {

TEST(SecurityPolicy, DirectivesInOrderWithTheBackendInConnectSrc) {
  std::string backend = backend_connect_sources(backend_settings().url);
  // An empty result would be spliced into the expected text as well and could go unnoticed there.
  ASSERT_FALSE(backend.empty());
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; connect-src 'self' " + backend +
                "; img-src 'self' data:; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
                "object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

// With more than two labels in the host, the first becomes a star and the port is dropped;
// otherwise host and port stay. Paths and queries go, https pairs with wss and http with ws, and
// an address lacking a scheme or host gives an empty string.
TEST(SecurityPolicy, BackendSources) {
  struct Case {
    const char* url;
    const char* sources;
  } cases[] = {
      {"https://abcdefgh.backend.example.co", "https://*.backend.example.co wss://*.backend.example.co"},
      {"https://abcdefgh.example.co/", "https://*.example.co wss://*.example.co"},
      {"https://abcdefgh.example.co:8443/rest", "https://*.example.co wss://*.example.co"},
      {"HTTPS://abcdefgh.example.co", "https://*.example.co wss://*.example.co"},
      // Never a wildcard over a whole top-level domain, nor over an address.
      {"https://example.co", "https://example.co wss://example.co"},
      {"https://localhost:8443", "https://localhost:8443 wss://localhost:8443"},
      {"https://10.0.0.5:8443", "https://10.0.0.5:8443 wss://10.0.0.5:8443"},
      {"https://[::1]:8443", "https://[::1]:8443 wss://[::1]:8443"},
      // The local stand-in: its own origin, plain HTTP and WebSockets.
      {"http://127.0.0.1:54321", "http://127.0.0.1:54321 ws://127.0.0.1:54321"},
      {"http://127.0.0.1:54321/functions/v1?x=1", "http://127.0.0.1:54321 ws://127.0.0.1:54321"},
      {"127.0.0.1:54321", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(backend_connect_sources(c.url), c.sources) << c.url;
}

}  // namespace
}  // namespace orlu::config

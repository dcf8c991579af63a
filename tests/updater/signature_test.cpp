/*
 * Checks how the updater's public-key setting is read and how package signatures are verified
 * against it. Key pairs and signatures are made at run time by the minisign command, which must be
 * installed. Keys and signatures both travel as base64 of a whole minisign file, so a test decodes
 * that layer before it edits a signature.
 */
#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "updater/signature.hpp"
#include "updater/test_peers.hpp"
#include "util/base64.hpp"

namespace orlu {
namespace {

using updater::parse_public_key_setting;
using updater::verify_signature;

TEST(UpdateSignature, TheBuiltInKeySettingIsAMinisignKey) {
  auto key = parse_public_key_setting(config::update_pubkey());
  ASSERT_TRUE(key) << key.error();
}

TEST(UpdateSignature, PackagesSignedByTheToolVerifyInBothFormats) {
  test::SigningKey signer;
  auto key = parse_public_key_setting(signer.pubkey_setting());
  ASSERT_TRUE(key) << key.error();
  // The explicit length carries the data past the embedded nul, and splitting the literal keeps
  // the hex escape from taking the E as a digit.
  const std::string data = std::string(
      "\x7f"
      "ELF package bytes\0with a nul",
      28);
  for (bool legacy : {false, true}) {
    auto v = verify_signature(*key, signer.sign(data, legacy), data);
    EXPECT_TRUE(v) << "legacy=" << legacy << ": " << v.error();
  }
}

TEST(UpdateSignature, AnythingButTheSignedBytesUnderTheConfiguredKeyFails) {
  test::SigningKey signer, stranger;
  auto key = parse_public_key_setting(signer.pubkey_setting());
  ASSERT_TRUE(key);
  const std::string data = "the package";
  const std::string good = signer.sign(data);
  auto sig_text = *base64_decode(good);

  // The trusted comment is covered by the global signature: editing it must fail.
  std::string edited_comment = sig_text;
  // The text comes from the -t option in SigningKey::sign. If it changes there, find returns npos
  // and replace throws.
  edited_comment.replace(edited_comment.find("test package"), 12, "evil package");

  struct Case {
    const char* what;
    std::string signature;
    std::string data;
  };
  const Case cases[] = {
      {"other bytes", good, "the packagf"},
      {"truncated bytes", good, "the packag"},
      {"another key", stranger.sign(data), data},
      {"edited trusted comment", test::SigningKey::base64(edited_comment), data},
      {"not base64", "%%%", data},
      {"empty", "", data},
      {"only the first line", test::SigningKey::base64(sig_text.substr(0, sig_text.find('\n') + 1)), data},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_signature(*key, c.signature, c.data)) << c.what;
}

TEST(UpdateSignature, KeySettingsThatAreNotKeysAreRefused) {
  // The last setting is valid base64, so it must be refused for its content.
  for (const char* setting : {"", "not base64!", "aGVsbG8=" /* "hello" */}) {
    EXPECT_FALSE(parse_public_key_setting(setting)) << setting;
  }
}

}  // namespace
}  // namespace orlu

/*
 * Checks that a library opened at run time fills function pointers by name and reports trouble as
 * text through error(), leaving the pointer null.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime_library.hpp"

namespace orlu {
namespace {

TEST(RuntimeLibrary, MissingLibraryOrFunctionIsNamed) {
  RuntimeLibrary none("the test library", "liborlu-nothing-here.so.0");
  double (*fn)(double) = nullptr;
  none.need(fn, "cos");
  EXPECT_EQ(fn, nullptr);
  // A search from the right that starts at 0 can match only there, so this tests a prefix; the
  // reason after the colon is left open.
  EXPECT_EQ(none.error().rfind("the test library cannot be loaded: ", 0), 0u) << none.error();

  RuntimeLibrary m("the maths library", "libm.so.6");
  m.need(fn, "cos");
  ASSERT_NE(fn, nullptr);
  EXPECT_DOUBLE_EQ(fn(0), 1.0);
  void (*absent)() = nullptr;
  m.want(absent, "orlu_nothing_here");
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(m.error(), "") << "a wanted function may be missing";
  m.need(absent, "orlu_nothing_here");
  // The pointer is still null here, and the second failure must not overwrite the first message.
  m.need(absent, "orlu_nothing_either");
  EXPECT_EQ(m.error(), "the maths library has no orlu_nothing_here") << "the first missing one is named";
}

// This program is linked with libcurl: that copy serves, and the file named is never opened.
TEST(RuntimeLibrary, LibraryTheProcessHasServes) {
  RuntimeLibrary curl("the HTTPS library", "liborlu-nothing-here.so.0", "curl_easy_init");
  decltype(&curl_easy_init) init = nullptr;
  curl.need(init, "curl_easy_init");
  EXPECT_EQ(curl.error(), "");
  EXPECT_EQ(init, &curl_easy_init);
}

}  // namespace
}  // namespace orlu

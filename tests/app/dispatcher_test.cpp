#include <gtest/gtest.h>

#include "support/test_app.hpp"

namespace orlu {
namespace {

TEST(Dispatcher, PingAnswersPong) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  auto r = t.call("ping", Json{{"anything", 1}});
  EXPECT_TRUE(r->resolved());
  EXPECT_EQ(r->value(), "pong");
}

}  // namespace
}  // namespace orlu

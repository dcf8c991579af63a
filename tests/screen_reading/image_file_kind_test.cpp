#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "support/test_app.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

// ocr_image_file runs on the thread that serves every synchronous command, and opening a
// FIFO for reading waits for a writer: only regular files may be opened at all.
TEST(ImageFileKinds, AnythingButARegularFileIsRefusedWithoutBlocking) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  auto fifo = t.data.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo.string(), std::string("/dev/null"), std::string("/dev/zero")}) {
    auto answer = std::async(std::launch::async, [&] { return t.call("ocr_image_file", Json{{"path", path}}); });
    if (answer.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << path << " held up the command";
      // A writer that comes and goes lets a reader stuck in open go on.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      answer.wait();
      continue;
    }
    EXPECT_EQ(answer.get()->error(), "open stream: not a regular file") << path;
  }
  EXPECT_TRUE(t.ocr.calls().empty());
}

}  // namespace
}  // namespace orlu

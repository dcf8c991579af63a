// The network loop that every request of a client shares: a completion that misbehaves, and
// a loop that stops while other threads still hand it transfers.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/http_server.hpp"
#include "platform/curl_loop.hpp"
#include "util/http.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

// A completion that throws, answered on the caller's thread (a near answer) and on the
// loop's thread (one that takes longer than the caller drives): either way every later
// request of the same client is still answered.
TEST(CurlLoop, AThrowingCompletionLeavesTheClientWorking) {
  test::LocalHttpServer s;
  s.Get("/near", [](const httplib::Request&, httplib::Response& res) { res.set_content("near", "text/plain"); });
  s.Get("/late", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(60ms);
    res.set_content("late", "text/plain");
  });
  s.start();
  auto client = http::make_client({});
  for (const char* path : {"/near", "/late", "/near", "/late"}) {
    SCOPED_TRACE(path);
    std::promise<void> thrown;
    http::Request req;
    req.url = s.url() + path;
    EXPECT_NO_THROW(client->start(req, [&thrown](http::Reply) {
      thrown.set_value();
      throw std::runtime_error("a completion that throws");
    }));
    ASSERT_EQ(thrown.get_future().wait_for(5s), std::future_status::ready);

    std::promise<http::Reply> next;
    http::Request again;
    again.url = s.url() + "/near";
    again.timeout = 3000ms;
    client->start(again, [&next](http::Reply r) { next.set_value(std::move(r)); });
    auto answer = next.get_future();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready) << "the client stopped answering";
    auto r = answer.get();
    ASSERT_TRUE(r.ok()) << r.failure.message;
    EXPECT_EQ(r.response->body, "near");
  }
}

// Loops that stop while another thread is handing over a transfer, just as the loop's thread
// lets go of an earlier one: each transfer hears its end exactly once, and no two threads
// drive the loop at once (which shows as a crash or a second answer).
TEST(CurlLoop, StoppingWhileATransferIsHandedOverEndsEachTransferOnce) {
  test::LocalHttpServer s;
  s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(20ms);
    res.set_content("s", "text/plain");
  });
  s.start();
  std::string slow = s.url() + "/slow";
  // The handles outlive each loop; libcurl stays set up for them meanwhile.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    auto loop = std::make_unique<http::CurlLoop>();
    std::atomic<int> first_done{0}, second_done{0};
    std::atomic<bool> first_over{false};
    CURL* first = loop->take_handle();
    CURL* second = loop->take_handle();
    for (CURL* h : {first, second}) {
      curl_easy_setopt(h, CURLOPT_URL, slow.c_str());
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(
          h, CURLOPT_WRITEFUNCTION, +[](char*, size_t a, size_t b, void*) { return a * b; });
    }
    // The first ends on the loop's thread, which then lets go of the drive.
    loop->add(first, [&](CURLcode) {
      ++first_done;
      first_over = true;
    });
    // A spread of moments up to 200 µs after the loop's thread has ended the first transfer.
    auto spin = std::chrono::nanoseconds(random() % 200'000);
    std::thread hand_over([&] {
      while (!first_over) std::this_thread::yield();
      for (auto until = std::chrono::steady_clock::now() + spin; std::chrono::steady_clock::now() < until;) {}
      loop->add(second, [&](CURLcode) { ++second_done; });
    });
    // Once the server has the second request, the hand-over is under way: the caller drives
    // it for a few milliseconds or the loop's thread has taken it on. Stop now.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (s.received_count() < static_cast<size_t>(2 * round + 2) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    loop.reset();
    hand_over.join();
    EXPECT_EQ(first_done.load(), 1);
    EXPECT_EQ(second_done.load(), 1);
    curl_easy_cleanup(first);
    curl_easy_cleanup(second);
  }
  curl_global_cleanup();
}

}  // namespace
}  // namespace orlu

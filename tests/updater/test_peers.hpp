#pragma once
// Real peers of the update flow, made at test time: a certificate authority and an HTTPS
// server on 127.0.0.1 whose certificate it signed, a client that trusts only that authority,
// and a minisign key pair that signs fixtures.
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_app.hpp"
#include "util/http.hpp"

namespace orlu::test {

// Runs a shell command line; its exit status.
int sh(const std::string& command);
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);

struct TestCertificates {
  TestCertificates();
  TempDir dir;
  std::filesystem::path ca, cert, key;
};

class TlsServer {
 public:
  explicit TlsServer(const TestCertificates& certs);
  ~TlsServer();
  httplib::Server& server() { return *server_; }
  void start();
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> paths() const;
  void record(const httplib::Request& req);

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> paths_;
};

// The program's own HTTPS client, told to trust the test's certificate authority.
class TrustingClient : public http::Client {
 public:
  explicit TrustingClient(std::filesystem::path ca_file) : inner_(http::make_client({std::move(ca_file)})) {}
  void start(http::Request request, http::Completion done) override {
    inner_->start(std::move(request), std::move(done));
  }

 private:
  std::unique_ptr<http::Client> inner_;
};

class SigningKey {
 public:
  SigningKey();
  // Base64 of the public-key file, the form of the updater setting.
  std::string pubkey_setting() const;
  // Base64 of the signature file for `data`.
  std::string sign(const std::string& data, bool legacy = false) const;
  static std::string base64(const std::string& bytes);

 private:
  TempDir dir_;
};

}  // namespace orlu::test

/*
 * Builds the far side of the update flow: openssl issues a throwaway authority and a server
 * certificate, httplib serves over TLS, and minisign makes keys and signs. The generated files
 * live in temporary folders owned by the objects. The server binds its port when constructed but
 * accepts requests after start(), which leaves time to register handlers and build addresses. A
 * tool that fails throws at once.
 */
#include "updater/test_peers.hpp"

#include <sys/wait.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orlu::test {

int sh(const std::string& command) {
  int rc = std::system(command.c_str());
  // std::system returns a wait status, not an exit code: on Linux exit code 1 arrives as 256. A
  // shell ended by a signal gives -1.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Single quotes keep spaces and $ literal for the shell; the path itself must not contain a single
// quote.
std::string q(const std::filesystem::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

std::string to_base64(const std::string& bytes) {
  // The length includes a closing nul: 5 bytes need 8 characters plus 1, and the resize below cuts
  // that last one.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

TestCertificates::TestCertificates() {
  ca = dir.path() / "ca.pem";
  cert = dir.path() / "server.pem";
  key = dir.path() / "server.key";
  const auto& d = dir.path();
  write_file(d / "san.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  // The steps are joined with &&, so the first failure ends the chain with a nonzero status.
  // -nodes leaves the keys without a passphrase, so nothing prompts.
  std::string cmd =
      "cd " + q(d) +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=orlu-test-ca"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1"
      " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 >/dev/null 2>&1"
      " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
      " -extfile san.ext >/dev/null 2>&1";
  if (sh(cmd) != 0) throw std::runtime_error("openssl could not make the test certificates");
}

TlsServer::TlsServer(const TestCertificates& certs)
    : server_(std::make_unique<httplib::SSLServer>(certs.cert.c_str(), certs.key.c_str())) {
  if (!server_->is_valid()) throw std::runtime_error("the TLS server cannot load its certificate");
  port_ = server_->bind_to_any_port("127.0.0.1");
  server_->set_keep_alive_max_count(1);  // as the plain test server: no idle connection holds the shutdown
  // httplib calls the logger from its worker threads, hence the lock shared by record() and
  // paths().
  server_->set_logger([this](const httplib::Request& req, const httplib::Response&) { record(req); });
}

TlsServer::~TlsServer() {
  // stop() makes the listening call return so the join can finish; a server that was not started
  // has no thread to join.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void TlsServer::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TlsServer::record(const httplib::Request& req) {
  std::lock_guard lock(mu_);
  paths_.push_back(req.path);
}

std::vector<std::string> TlsServer::paths() const {
  std::lock_guard lock(mu_);
  return paths_;
}

SigningKey::SigningKey() {
  // -W makes a key without a password, and the empty standard input keeps a prompt from hanging
  // the test.
  std::string cmd = "minisign -G -W -f -p " + q(dir_.path() / "key.pub") + " -s " + q(dir_.path() / "key.sec") +
                    " </dev/null >/dev/null 2>&1";
  if (sh(cmd) != 0) throw std::runtime_error("minisign could not make a key pair");
}

std::string SigningKey::base64(const std::string& bytes) { return to_base64(bytes); }

std::string SigningKey::pubkey_setting() const { return to_base64(read_file(dir_.path() / "key.pub")); }

std::string SigningKey::sign(const std::string& data, bool legacy) const {
  // Calls on one key reuse these two file names, so they must not overlap.
  auto file = dir_.path() / "payload";
  auto sig = dir_.path() / "payload.minisig";
  write_file(file, data);
  std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + q(dir_.path() / "key.sec") + " -m " +
                    q(file) + " -x " + q(sig) + " -t 'test package' </dev/null >/dev/null 2>&1";
  if (sh(cmd) != 0) throw std::runtime_error("minisign could not sign");
  return to_base64(read_file(sig));
}

}  // namespace orlu::test

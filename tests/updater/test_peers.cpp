#include "updater/test_peers.hpp"

#include <curl/curl.h>
#include <sys/wait.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orlu::test {

int sh(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string to_base64(const std::string& bytes) {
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
  server_->set_keep_alive_timeout(0);
  server_->set_logger([this](const httplib::Request& req, const httplib::Response&) { record(req); });
}

TlsServer::~TlsServer() {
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

namespace {

struct Collect {
  const http::Request* request;
  http::Response response;
  uint64_t reported = 0;
  std::optional<uint64_t> total;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collect*>(user);
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    c->response.headers.clear();
    c->total.reset();
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  std::string name = line.substr(0, colon);
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
  if (name == "content-length") c->total = std::stoull(value);
  c->response.headers.emplace_back(name, value);
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collect*>(user);
  c->response.body.append(data, size * count);
  if (c->request->on_progress && c->response.body.size() > c->reported) {
    c->reported = c->response.body.size();
    if (!c->request->on_progress(c->reported, c->total)) return 0;
  }
  return size * count;
}

}  // namespace

http::Reply TrustingClient::send(const http::Request& request) {
  CURL* h = curl_easy_init();
  Collect c{&request, {}, 0, std::nullopt};
  curl_slist* headers = nullptr;
  for (const auto& [n, v] : request.headers) headers = curl_slist_append(headers, (n + ": " + v).c_str());
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CAINFO, ca_.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &c);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &c);
  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  http::Reply r;
  if (code != CURLE_OK) {
    r.failure.kind = code == CURLE_COULDNT_CONNECT       ? http::FailureKind::Connect
                     : code == CURLE_OPERATION_TIMEDOUT  ? http::FailureKind::Timeout
                     : code == CURLE_URL_MALFORMAT       ? http::FailureKind::BadUrl
                                                         : http::FailureKind::Other;
    r.failure.message = curl_easy_strerror(code);
    return r;
  }
  c.response.status = status;
  r.response = std::move(c.response);
  return r;
}

SigningKey::SigningKey() {
  std::string cmd = "minisign -G -W -f -p " + q(dir_.path() / "key.pub") + " -s " + q(dir_.path() / "key.sec") +
                    " </dev/null >/dev/null 2>&1";
  if (sh(cmd) != 0) throw std::runtime_error("minisign could not make a key pair");
}

std::string SigningKey::base64(const std::string& bytes) { return to_base64(bytes); }

std::string SigningKey::pubkey_setting() const { return to_base64(read_file(dir_.path() / "key.pub")); }

std::string SigningKey::sign(const std::string& data, bool legacy) const {
  auto file = dir_.path() / "payload";
  auto sig = dir_.path() / "payload.minisig";
  write_file(file, data);
  std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + q(dir_.path() / "key.sec") + " -m " +
                    q(file) + " -x " + q(sig) + " -t 'test package' </dev/null >/dev/null 2>&1";
  if (sh(cmd) != 0) throw std::runtime_error("minisign could not sign");
  return to_base64(read_file(sig));
}

}  // namespace orlu::test

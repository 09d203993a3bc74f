// Certificate checks, against an HTTPS server on this machine with a certificate made here.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/platform/HttpClient.h"
#include "tests/engine/platform/HttpTestServer.h"

using engine::HttpClient;
using engine::HttpOptions;

namespace {

// A self-signed certificate for IP 127.0.0.1, good for an hour.
struct SelfSigned {
  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting 60 seconds in the past keeps the certificate valid from its first use.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The alternative name covers only the IP address, so a request to localhost reaches the same
    // server but fails the name check. CA:TRUE lets the certificate act as its own authority when
    // its PEM file is given as caFile.
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // X509_add_ext stores a copy, so the extension made here still has to be freed.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // The signature covers all the fields set above, so this has to stay the last change to the
    // certificate.
    X509_sign(cert, key, EVP_sha256());
    pem = (std::filesystem::temp_directory_path() / ("swayshot_tls_" + std::to_string(::getpid()) + ".pem")).string();
    FILE* f = std::fopen(pem.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~SelfSigned() {
    std::remove(pem.c_str());
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem;
};

class HttpsServer {
 public:
  explicit HttpsServer(SelfSigned& s) : server(s.cert, s.key) {
    server.Get("/sheet.csv", [](const httplib::Request&, httplib::Response& res) { res.set_content("key,English\n", "text/csv"); });
    // Binding happens before the thread starts, so the port is known when the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Waits for the listener at most 500 times 2 ms, about one second.
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~HttpsServer() {
    // Stopping makes listen_after_bind return; without it the join would never end.
    server.stop();
    thread.join();
  }
  httplib::SSLServer server;
  int port = 0;
  std::thread thread;
};

TEST(HttpClientTls, RejectsCertificatesItCannotVerify) {
  SelfSigned cert;
  HttpsServer https(cert);
  ASSERT_TRUE(https.server.is_valid());
  const std::string url = "https://127.0.0.1:" + std::to_string(https.port) + "/sheet.csv";
  HttpOptions o;
  o.timeout = std::chrono::milliseconds(3000);

  // No caFile is set yet, so nothing vouches for the certificate. The handshake fails before any
  // HTTP is exchanged, hence a connection error and an empty body.
  auto untrusted = HttpClient::Fetch(url, o);
  EXPECT_EQ(untrusted.result, engine::HttpResponse::Result::ConnectionError);
  EXPECT_TRUE(untrusted.body.empty());
  EXPECT_NE(untrusted.error.find("SSL"), std::string::npos) << untrusted.error;

  // Trusting the certificate makes the same request work: the refusal was the check.
  o.caFile = cert.pem;
  auto trusted = HttpClient::Fetch(url, o);
  EXPECT_TRUE(trusted.Succeeded()) << trusted.error;
  EXPECT_EQ(trusted.body, "key,English\n");

  // A trusted certificate for another name is still refused.
  auto wrongName = HttpClient::Fetch("https://localhost:" + std::to_string(https.port) + "/sheet.csv", o);
  EXPECT_FALSE(wrongName.Succeeded());
  EXPECT_NE(wrongName.error.find("SSL"), std::string::npos) << wrongName.error;
}

}  // namespace

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plumo::net::support {

struct KeyPair {
  std::string certPem;
  std::string keyPem;
};

// A throw-away certificate authority made in memory (EC P-256), for TLS peers in tests.
class TestCa {
 public:
  TestCa();
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& certPem() const { return self_.certPem; }

  // A server certificate for `altNames`, in openssl's form ("DNS:localhost,IP:127.0.0.1").
  KeyPair issue(const std::string& altNames) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  KeyPair self_;
};

}  // namespace plumo::net::support

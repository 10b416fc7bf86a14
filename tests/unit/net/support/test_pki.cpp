/*
 * Builds EC P-256 keys and X.509 certificates in memory with OpenSSL and returns them as PEM text.
 * A TestCa makes a self-signed CA certificate once. issue then makes a new key and a leaf
 * certificate for it, signed with the CA's key and holding the given subject alternative names.
 * The OpenSSL objects stay behind the Keys struct, so only PEM strings leave this file.
 */
#include "net/support/test_pki.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace plumo::net::support {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Any OpenSSL failure becomes an exception naming the step, which fails the test that made the CA
// or certificate.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

Key newKey() {
  return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// The extension context names the issuer (the certificate itself when the issuer is null).
// X509V3_EXT_conf_nid then parses the openssl text form such as "critical,CA:TRUE". X509_add_ext
// keeps its own copy, so the parsed extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when null).
Cert newCert(EVP_PKEY* key, const char* commonName, X509* issuer) {
  // Serials count up across all certificates made in the process, so no two share a serial.
  static long serial = 1;
  Cert cert(X509_new(), &X509_free);
  // The value 2 means X.509 version 3, since the field counts from zero; extensions need version
  // 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Valid from one hour ago until 24 hours from now, so a small clock difference does not make a
  // new certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // The issuer name is taken from the issuer's subject, or from the certificate's own subject when
  // it is self-signed.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer ? issuer : cert.get()));
  return cert;
}

template <class Write>
std::string pem(Write write) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  check(write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  // The memory BIO owns the bytes, so they are copied into the string before the BIO is freed.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// The private key is written unencrypted: no cipher and no password.
KeyPair pemPair(X509* cert, EVP_PKEY* key) {
  return {pem([&](BIO* b) { return PEM_write_bio_X509(b, cert); }), pem([&](BIO* b) {
            return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
          })};
}

}  // namespace

// Holds the CA's key and self-signed certificate. The certificate starts null and is set in the
// constructor.
struct TestCa::Keys {
  Key key = newKey();
  Cert cert{nullptr, &X509_free};
};

TestCa::TestCa() : keys_(std::make_unique<Keys>()) {
  static int made = 0;  // distinct names, so that one CA is never taken for another
  const std::string name = "plumo test CA " + std::to_string(++made);
  // A null issuer makes newCert self-sign, so this certificate is its own root.
  keys_->cert = newCert(keys_->key.get(), name.c_str(), nullptr);
  addExtension(keys_->cert.get(), nullptr, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(keys_->cert.get(), nullptr, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Signed only after both extensions are added, since signing covers the whole certificate.
  check(X509_sign(keys_->cert.get(), keys_->key.get(), EVP_sha256()) > 0, "sign CA");
  self_ = pemPair(keys_->cert.get(), keys_->key.get());
}

TestCa::~TestCa() = default;

KeyPair TestCa::issue(const std::string& altNames) const {
  Key key = newKey();
  Cert cert = newCert(key.get(), "plumo test server", keys_->cert.get());
  // CA:FALSE together with serverAuth makes this a leaf usable only for a TLS server. altNames is
  // passed through to openssl unchanged.
  addExtension(cert.get(), keys_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), keys_->cert.get(), NID_subject_alt_name, altNames.c_str());
  addExtension(cert.get(), keys_->cert.get(), NID_ext_key_usage, "serverAuth");
  check(X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) > 0, "sign server");
  return pemPair(cert.get(), key.get());
}

}  // namespace plumo::net::support

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <memory>

#include "net/tls_context.hpp"

namespace plumo::net {

namespace {

// Adds every certificate of the PEM text to the context's (empty) store; returns how many.
int addRoots(SSL_CTX* ctx, std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return 0;
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    added += X509_STORE_add_cert(store, cert) == 1 ? 1 : 0;
    X509_free(cert);
  }
  ERR_clear_error();  // the read that ends the loop leaves an "end of data" error behind
  return added;
}

}  // namespace

std::optional<asio::ssl::context> makeTlsContext(std::string_view caPem) {
  asio::ssl::context tls(asio::ssl::context::tls_client);
  if (addRoots(tls.native_handle(), caPem) == 0) return std::nullopt;
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
  tls.set_verify_mode(asio::ssl::verify_peer);
  return tls;
}

}  // namespace plumo::net

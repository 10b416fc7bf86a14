/*
 * OpenSSL implementation of TlsStream: a context from makeTlsContext that trusts only the given
 * roots, wrapped in an asio ssl stream. asyncConnect first sets the expected name or IP on the SSL
 * object, then connects over TCP and runs the client handshake, giving done either the failure's
 * text or nothing. Reads and writes pass straight to asio, and close shuts only the TCP socket.
 */
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <asio/ssl/stream.hpp>
#include <asio/write.hpp>

#include "net/address.hpp"
#include "net/tls_context.hpp"
#include "net/tls_stream.hpp"

namespace plumo::net {

namespace {

// The server's certificate must be valid for the host as the user wrote it: a name (also sent
// as SNI) or an IP address, checked against the certificate's IP entries.
bool expectServer(SSL* ssl, const std::string& serverName) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // An IP address is checked against the certificate's IP entries only, and no SNI is sent for it.
  if (isIpAddress(serverName)) return X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) == 1;
  // A wildcard must cover a whole label: "*.example.org" can match, "f*.example.org" cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, serverName.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(param, serverName.c_str(), serverName.size()) == 1;
}

// The handshake's error, with the reason a certificate was refused when that was the cause.
std::string handshakeError(SSL* ssl, const asio::error_code& error) {
  // X509_V_OK means the certificate passed, so the failure lay elsewhere and only asio's text is
  // given.
  const long verdict = SSL_get_verify_result(ssl);
  if (verdict == X509_V_OK) return error.message();
  return error.message() + ": " + X509_verify_cert_error_string(verdict);
}

class OpenSslStream : public TlsStream {
 public:
  // tls_ is declared before stream_, so the moved-in context exists when the stream is built on it
  // and outlives the stream.
  OpenSslStream(asio::io_context& io, asio::ssl::context tls)
      : tls_(std::move(tls)), stream_(io, tls_) {}

  void asyncConnect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                    std::function<void(ErrorText)> done) override {
    if (!expectServer(stream_.native_handle(), serverName)) {
      // A name the SSL object refuses fails before any connection is made.
      return done("неверное имя сервера " + serverName);
    }
    stream_.lowest_layer().async_connect(endpoint, [this, done](const asio::error_code& error) {
      if (error) return done(error.message());
      stream_.async_handshake(asio::ssl::stream_base::client,
                              [this, done](const asio::error_code& error) {
                                if (error)
                                  return done(handshakeError(stream_.native_handle(), error));
                                done(std::nullopt);
                              });
    });
  }

  void asyncReadSome(asio::mutable_buffer buffer, Done done) override {
    stream_.async_read_some(buffer, std::move(done));
  }

  void asyncWrite(asio::const_buffer buffer, Done done) override {
    // async_write repeats partial writes until the whole buffer has been sent.
    asio::async_write(stream_, buffer, std::move(done));
  }

  asio::error_code close() override {
    asio::error_code error;
    // Closing the lowest layer aborts pending reads and writes with an error; no TLS close_notify
    // is sent.
    stream_.lowest_layer().close(error);
    return error;
  }

 private:
  asio::ssl::context tls_;
  asio::ssl::stream<asio::ip::tcp::socket> stream_;
};

}  // namespace

std::unique_ptr<TlsStream> TlsStream::create(asio::io_context& io, std::string_view caPem) {
  auto tls = makeTlsContext(caPem);
  if (!tls) return nullptr;
  return std::make_unique<OpenSslStream>(io, std::move(*tls));
}

}  // namespace plumo::net

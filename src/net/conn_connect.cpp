// Opening the stream: TCP connect and TLS handshake under one time limit, on the dialling
// thread, before the connection's I/O thread starts.
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <asio/steady_timer.hpp>

#include "net/address.hpp"
#include "net/conn.hpp"

namespace plumo::net {

namespace {

// The server's certificate must be valid for the host as the user wrote it: a name (also sent
// as SNI) or an IP address, checked against the certificate's IP entries.
bool expectServer(SSL* ssl, const std::string& serverName) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (isIpAddress(serverName)) return X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) == 1;
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, serverName.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(param, serverName.c_str(), serverName.size()) == 1;
}

// The handshake's error, with the reason a certificate was refused when that was the cause.
std::string handshakeError(SSL* ssl, const asio::error_code& error) {
  const long verdict = SSL_get_verify_result(ssl);
  if (verdict == X509_V_OK) return error.message();
  return error.message() + ": " + X509_verify_cert_error_string(verdict);
}

}  // namespace

ErrorText Conn::connect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                        std::chrono::milliseconds limit) {
  if (!expectServer(stream_.native_handle(), serverName)) {
    return "неверное имя сервера " + serverName;
  }
  asio::error_code result;
  bool finished = false, timedOut = false;
  asio::steady_timer timer(io_, limit);
  timer.async_wait([&](const asio::error_code& error) {
    if (error || finished) return;
    timedOut = true;
    closeSocket();
  });
  auto finish = [&](const asio::error_code& error) {
    finished = true;
    result = error;
    timer.cancel();
  };
  stream_.lowest_layer().async_connect(endpoint, [&](const asio::error_code& error) {
    if (error) return finish(error);
    stream_.async_handshake(asio::ssl::stream_base::client, finish);
  });
  io_.run();
  io_.restart();
  if (timedOut) return asio::error_code(asio::error::timed_out).message();
  if (result) return handshakeError(stream_.native_handle(), result);
  return std::nullopt;
}

}  // namespace plumo::net

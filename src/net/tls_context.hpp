#pragma once

#include <asio/ssl/context.hpp>
#include <optional>
#include <string_view>

namespace plumo::net {

// A TLS client context that trusts the certificates of `caPem` and nothing else (the system's
// store is not consulted), verifies the server's certificate and speaks TLS 1.2 at least.
// Nothing when `caPem` holds no readable certificate.
std::optional<asio::ssl::context> makeTlsContext(std::string_view caPem);

}  // namespace plumo::net

#pragma once

#include "app/connection.hpp"

namespace plumo {

// Opens real TLS connections (trusting the built-in root certificate).
Dialer netDialer();

}  // namespace plumo

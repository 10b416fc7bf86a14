#pragma once

#include <memory>

#include "store/credential_store.hpp"

namespace plumo::store {

// The user's credential store on this system: the Secret Service on Linux, the Credential
// Manager on Windows.
std::shared_ptr<CredentialStore> systemCredentialStore();

}  // namespace plumo::store

#pragma once

#include <string>
#include <string_view>

namespace plumo::server {

// The stored form of an account or room password: the bcrypt hash (cost 10) of the hex SHA-256
// of the password, so that every byte of a long password counts (bcrypt alone reads only 72).
// Empty on failure. Slow on purpose: run it off the network thread.
std::string hashPassword(std::string_view password);

// True when `hash` (from hashPassword) is the hash of `password`; false for an empty hash.
bool passwordMatches(std::string_view password, std::string_view hash);

// The hash of a password nobody knows: checked against when there is no real hash, so that a
// failed login costs the same whether or not the account exists. Slow the first time.
const std::string& decoyHash();

// A new random password for account recovery: 12 characters that are easy to read and type.
std::string randomPassword();

}  // namespace plumo::server

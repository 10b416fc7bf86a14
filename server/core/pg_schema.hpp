#pragma once

#include <string>

#include "core/pg_connection.hpp"

namespace plumo::server {

// Creates the tables in an empty database or brings an older version of them up to date, in
// one transaction under a lock, so that processes starting together do it once. Refuses a
// database written by a newer version.
bool migratePgSchema(PgConnection& db, std::string& error);

}  // namespace plumo::server

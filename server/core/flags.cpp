/*
 * Parses the server's command line into a ServerFlags, starting from the given defaults. Each of
 * -name=value, -name value and --name value goes through assign() to a string field, to the
 * storage or balancer parser, or to the table of positive integer flags; the same table also
 * writes the integer part of the usage text. Parsing stops at the first argument that is not a
 * flag, or at --. A bad flag returns the defaults with exit code 2 and the error followed by the
 * usage text; -h or -help returns exit code 0 with the usage text alone.
 */
#include "core/flags.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace plumo::server {

namespace {

// One integer flag: its name, the ServerFlags field it sets and its help line.
struct IntFlag {
  std::string_view name;
  int ServerFlags::*field;
  std::string_view help;
};

// In the order of the usage text, which is alphabetical.
constexpr IntFlag kIntFlags[] = {
    {"login-timeout", &ServerFlags::loginSeconds, "seconds a new connection has to log in"},
    {"max-conns", &ServerFlags::maxConns, "open connections at most"},
    {"max-conns-per-addr", &ServerFlags::maxConnsPerAddr,
     "open connections from one address at most"},
    {"max-rooms", &ServerFlags::maxRooms, "rooms one user may own"},
    {"msg-rate", &ServerFlags::messageRate,
     "messages one user may send per second (three times as many at once)"},
    {"ping", &ServerFlags::pingSeconds, "seconds between pings"},
};

// The string flags are fixed text, and the integer flags come from the table; every default shown
// is taken from `defaults`.
std::string usage(const ServerFlags& defaults) {
  std::string text = fmt::format(
      "Usage of plumo-server:\n"
      "  -addr string\n    \taddress to listen on (default \"{}\")\n"
      "  -cert string\n    \tPEM certificate chain (default \"{}\")\n"
      "  -data string\n    \tfolder of the database, created if missing (default \"{}\")\n"
      "  -db string\n    \twhere the data is kept: sqlite:FOLDER (the same as -data FOLDER) or a\n"
      "    \tPostgreSQL connection string; -data then holds only the outbox\n"
      "  -key string\n    \tPEM private key (default \"{}\")\n",
      defaults.addr, defaults.cert, defaults.data, defaults.key);
  for (const IntFlag& flag : kIntFlags) {
    text += fmt::format("  -{} int\n    \t{} (default {})\n", flag.name, flag.help,
                        defaults.*flag.field);
  }
  text +=
      "  -proxy-from string\n    \tcomma-separated IP addresses of load balancers that open "
      "every\n    \tconnection with a PROXY protocol version 2 header\n";
  return text;
}

std::optional<int> positiveInt(const std::string& s) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Rejects a partial parse such as "10s", overflow, zero, negatives, and a leading "+" or space,
  // which from_chars does not accept.
  if (ec != std::errc() || end != s.data() + s.size() || value <= 0) return std::nullopt;
  return value;
}

std::optional<std::string> assignStorage(ServerFlags& flags, std::string_view value) {
  constexpr std::string_view kSqlite = "sqlite:";
  // A bare "sqlite:" falls through and, having no scheme or '=', is an error.
  if (value.starts_with(kSqlite) && value.size() > kSqlite.size()) {
    flags.data = value.substr(kSqlite.size());
    // Clearing postgres lets a later -db sqlite:... override an earlier PostgreSQL choice.
    flags.postgres.clear();
    return std::nullopt;
  }
  // A URI or key=value pairs, as libpq takes them; libpq itself judges the rest.
  if (value.starts_with("postgresql://") || value.starts_with("postgres://") ||
      value.find('=') != std::string_view::npos) {
    flags.postgres = value;
    return std::nullopt;
  }
  // The value is not repeated: a connection string may hold a password.
  return std::string(
      "invalid value for flag -db: expected sqlite:FOLDER or a PostgreSQL connection string");
}

bool isIpAddress(const std::string& text) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
         ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

std::optional<std::string> assignBalancers(ServerFlags& flags, const std::string& value) {
  std::vector<std::string> addresses;
  for (std::size_t start = 0; start <= value.size();) {
    const auto comma = std::min(value.find(',', start), value.size());
    const std::string address = value.substr(start, comma - start);
    if (!isIpAddress(address)) {
      return fmt::format("invalid value \"{}\" for flag -proxy-from: \"{}\" is not an IP address",
                         value, address);
    }
    addresses.push_back(address);
    start = comma + 1;
  }
  // The whole list is replaced, and only when every address is valid.
  flags.proxyFrom = std::move(addresses);
  return std::nullopt;
}

// Stores `value` in the flag `name`; the error text when it cannot.
std::optional<std::string> assign(ServerFlags& flags, const std::string& name,
                                  const std::string& value) {
  if (name == "addr") {
    flags.addr = value;
  } else if (name == "data") {
    flags.data = value;
  } else if (name == "db") {
    return assignStorage(flags, value);
  } else if (name == "cert") {
    flags.cert = value;
  } else if (name == "key") {
    flags.key = value;
  } else if (name == "proxy-from") {
    return assignBalancers(flags, value);
  } else {
    for (const IntFlag& flag : kIntFlags) {
      if (name != flag.name) continue;
      const auto number = positiveInt(value);
      if (!number) {
        return fmt::format("invalid value \"{}\" for flag -{}: not a positive integer", value,
                           name);
      }
      // A repeated flag overwrites the earlier value.
      flags.*flag.field = *number;
      return std::nullopt;
    }
    return fmt::format("flag provided but not defined: -{}", name);
  }
  return std::nullopt;
}

ParsedFlags fail(const std::string& error, const ServerFlags& defaults) {
  return {
      .values = defaults, .action = FlagsAction::exit2, .output = error + "\n" + usage(defaults)};
}

}  // namespace

ParsedFlags parseServerFlags(const std::vector<std::string>& args, ServerFlags defaults) {
  ParsedFlags parsed{.values = defaults};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or the first non-flag argument ends parsing, and the arguments after it are not
    // read.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    // One dash or two are accepted alike.
    const std::string body = arg.substr(arg[1] == '-' ? 2 : 1);
    // For example, "---x", "-=x" and a bare "--" followed by '=' are rejected.
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return fail(fmt::format("bad flag syntax: {}", arg), defaults);
    }
    const auto eq = body.find('=');
    const std::string name = body.substr(0, eq);
    // Help is checked before a value is looked for, so -h never takes the next argument.
    if (name == "h" || name == "help")
      return {.values = defaults, .action = FlagsAction::exit0, .output = usage(defaults)};
    std::string value;
    if (eq != std::string::npos) {
      value = body.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken even if it starts with '-': "-addr -x" sets addr to "-x".
      value = args[++i];
    } else {
      return fail(fmt::format("flag needs an argument: -{}", name), defaults);
    }
    // A failure returns the defaults, not the values parsed so far.
    if (auto error = assign(parsed.values, name, value)) return fail(*error, defaults);
  }
  return parsed;
}

}  // namespace plumo::server

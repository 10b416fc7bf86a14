/*
 * Finds the port in the server's log, returning 0 until the start-up line appears.
 */
#include <regex>
#include <string>

namespace plumo::e2e {

int listeningPort(const std::string& log) {
  static const std::regex listening(R"(\(port (\d+)\))");
  std::smatch match;
  return std::regex_search(log, match, listening) ? std::stoi(match[1]) : 0;
}

}  // namespace plumo::e2e

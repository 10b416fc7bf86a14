/*
 * Starts the terminal chat client. It parses the flags and exits at once when they ask for
 * anything but a run, opens a log file in the temp directory and picks the terminal's color
 * profile. It then puts the profile store, clipboard and network dialer into the Services the
 * Model is built from, and runs the TUI program until it ends. The server from -addr or
 * PLUMO_SERVER is applied both as the services' default and to the model's server field.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/model.hpp"
#include "app/net_connection.hpp"
#include "app/runtime_error_text.hpp"
#include "platform/clipboard.hpp"
#include "platform/flags.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "platform/program_start.hpp"
#include "store/profile.hpp"
#include "store/system_credential_store.hpp"
#include "tui/color_profile.hpp"
#include "tui/program.hpp"

namespace {

const char* envOrNull(const char* name) {
  return std::getenv(name);
}

// A non-empty -addr, or else a non-empty PLUMO_SERVER, replaces the server address of the
// settings form at start, and is the address every new or reset form starts with.
std::string serverOverride(const std::string& addrFlag) {
  if (!addrFlag.empty()) return addrFlag;
  const char* env = envOrNull("PLUMO_SERVER");
  return env ? env : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plumo;
  const std::vector<std::string> args = platform::programArguments(argc, argv);
  platform::FlagsResult flags = platform::parseFlags(args);
  if (flags.action != platform::FlagsAction::run) {
    std::fputs(flags.output.c_str(), stderr);
    // The flags' text goes to stderr either way; exit0 ends with status 0, and any other action
    // that is not a run ends with status 2.
    return flags.action == platform::FlagsAction::exit0 ? 0 : 2;
  }

  const bool debugLog = platform::resolveDebug(flags.values.debug, envOrNull("PLUMO_DEBUG"));
  const std::string logPath =
      (std::filesystem::path(platform::tempDir()) / "plumo-client.log").string();
  // The client runs on whether or not the file opened; logOpen only decides the close at the end.
  const bool logOpen = openLogFile(logPath);
  logf("=== запуск клиента, log={}, debug={} ===", logPath, debugLog ? "true" : "false");

  tui::setColorProfile(tui::detectColorProfile(platform::terminalType(), envOrNull("COLORTERM"),
                                               envOrNull("NO_COLOR")));

  Services services;
  services.profiles = std::make_shared<store::ProfileStore>(flags.values.profileDir,
                                                            store::systemCredentialStore());
  services.clipboard = platform::systemClipboard();
  services.dial = netDialer();
  const std::string server = serverOverride(flags.values.addr);
  // An empty override leaves the default the Services already carry.
  if (!server.empty()) services.defaultServer = server;
  Model model = NewModel(std::move(services));
  if (!server.empty()) model.fields[fieldServer] = server;

  tui::Program<Model> program(model, tui::ProgramOptions{});
  if (tui::RuntimeResult error = program.run()) {
    std::cout << "Ошибка: " << runtimeErrorText(*error) << std::endl;
    // _Exit ends the process at once with status 1, without destructors and without the log close
    // below.
    std::_Exit(1);
  }
  if (logOpen) closeLogFile();
  return 0;
}

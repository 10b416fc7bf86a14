#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/events.hpp"
#include "app/services.hpp"
#include "store/profile.hpp"
#include "tui/widgets/text_area.hpp"
#include "tui/widgets/viewport.hpp"

namespace plumo {

enum Screen : int {
  screenMenu = 0,
  screenChat = 1,
  screenSettings = 2,
  screenAskPassword = 3,
  screenForgotPassword = 4,
};

enum Mode : int {
  modeNone = 0,
  modeCreateRoom = 1,
  modeJoinRoom = 2,
  modeDeleteRoom = 3,
  modeHelp = 4,
  modeMyRooms = 5,
  modeEditRoom = 6,
  modeAdmin = 7,
  modeRoomBrowser = 8,
};

enum Focus : int { focusInput = 0, focusFooter = 1, focusMembers = 2 };

enum FooterBtn : int {
  btnJoinRoom = 0,
  btnMyRooms = 1,
  btnAddRoom = 2,
  btnDeleteRoom = 3,
  btnAdmin = 4,
  btnHelp = 5,
  btnExit = 6,
};

enum InputField : int {
  fieldLogin = 0,
  fieldDisplay = 1,
  fieldEmail = 2,
  fieldServer = 3,
  fieldPassword = 4,
};

inline constexpr auto kSpinnerPeriod = std::chrono::milliseconds(200);
inline constexpr auto kCursorBlinkPeriod = std::chrono::milliseconds(530);
inline constexpr auto kReconnectTick = std::chrono::seconds(1);
inline constexpr auto kTypingExpiry = std::chrono::seconds(3);
inline constexpr int kInitialViewWidth = 80;
inline constexpr int kInitialViewHeight = 20;
inline constexpr int kMessageLimit = 500;
inline constexpr int kInputHeight = 3;
inline constexpr int kTypingSpinnerFrames = 6;

// All state of the user interface. The runtime delivers one event at a time to Update, on
// one thread; handlers change the model in place and return at most one command.
class Model {
 public:
  using Event = plumo::Event;

  explicit Model(Services services);

  Cmd Init();
  Cmd Update(Event event);
  std::string View();

  // Terminal and navigation.
  int64_t width = 0;
  int64_t height = 0;
  Screen scr = screenMenu;
  Mode md = modeNone;
  bool cursorVisible = true;

  // Main menu.
  int64_t menuIdx = 0;
  bool hasProfile = false;
  std::vector<std::string> menuItems;

  // Profile and settings form.
  std::optional<store::LocalProfile> profile;
  std::array<std::string, 5> fields;
  InputField fieldIdx = fieldLogin;
  int64_t fieldCursor = 0;
  int64_t settingsTab = 0;

  // Login and the user's state in the chat.
  std::string login;
  std::string display;
  std::string server;
  std::string currentRoom;
  bool leaving = false;
  std::string errMsg;
  std::string statusMsg;

  // Message list and input.
  std::vector<std::string> messages;
  std::vector<int64_t> msgIDs;
  tui::Viewport msgViewport;
  tui::TextArea input;
  Focus focus = focusInput;
  FooterBtn footerIdx = btnJoinRoom;
  std::map<std::string, WallClock::time_point> typingUsers;
  int64_t spinnerFrame = 0;

  // Reconnection.
  std::string reconnectPass;
  bool reconnecting = false;
  std::string reconnectRoom;
  int64_t reconnectMsgIdx = 0;
  int64_t reconnectSec = 0;

  // Operations shared by several screens.
  void layout();
  void rebuildMenu();
  Cmd scheduleSpinnerTick() const;
  Cmd scheduleCursorBlink() const;
  Cmd scheduleReconnectTick() const;
  void loadFirstProfile();
  void syncViewport();

  // Main menu.
  Cmd handleMenuKey(const tui::KeyEvent& key);
  std::string viewMenu() const;

  const Services& services() const { return services_; }

 private:
  Cmd handleKey(const tui::KeyEvent& key);
  Cmd handleServer(const protocol::Message& msg);
  Cmd onReconnectTick();
  Cmd onInputBlink(const tui::TextAreaBlink& blink);
  Cmd inputBlinkCmd(std::optional<tui::BlinkRequest> request) const;
  void expireTypingUsers(WallClock::time_point now);

  Cmd runMenuItem();
  void openRegistrationForm();
  void openSettings();

  Services services_;
};

// The initial model: the first local profile (alphabetically) loaded into the settings form,
// the default server address otherwise.
Model NewModel(Services services);

}  // namespace plumo

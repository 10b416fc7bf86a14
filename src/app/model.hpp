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
#include "app/room_info.hpp"
#include "app/services.hpp"
#include "store/history.hpp"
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
  // False after an Update that changed nothing View draws (an idle timer tick), so that the
  // runtime can skip the frame.
  bool ViewChanged() const { return viewChanged_; }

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

  // Password prompt before login.
  std::string askPass;
  std::string askLogin;
  std::string askErr;

  // Password recovery.
  std::string forgotLogin;
  std::string forgotEmail;
  int64_t forgotField = 0;
  int64_t forgotCursor = 0;
  std::string forgotErr;
  bool forgotSent = false;

  // Password change.
  std::string changeOldPass;
  std::string changeNewPass;
  int64_t changeField = 0;
  int64_t changeCursor = 0;
  std::string changeErr;
  bool changeSent = false;

  // Connection and login.
  std::shared_ptr<Connection> conn;
  std::string login;
  std::string display;
  std::string server;
  std::shared_ptr<store::History> history;
  std::string currentRoom;
  std::string pendingRoom;
  std::string pendingJoinPass;
  std::string pendingCreateRoom;
  std::map<std::string, std::shared_ptr<roomInfo>> rooms;  // key: lower-case room name
  bool leaving = false;
  std::string errMsg;
  std::string statusMsg;

  // Message list.
  std::vector<std::string> messages;
  std::vector<int64_t> msgIDs;  // parallel to messages; 0 for local lines
  tui::Viewport msgViewport;
  bool hasMoreHistory = false;
  bool historyLoading = false;

  // Chat input and layout.
  tui::TextArea input;
  Focus focus = focusInput;
  FooterBtn footerIdx = btnJoinRoom;
  int64_t memberIdx = 0;
  int64_t memberScroll = 0;
  std::map<std::string, WallClock::time_point> typingUsers;
  int64_t spinnerFrame = 0;

  // Reconnection.
  std::string reconnectPass;
  bool reconnecting = false;
  std::string reconnectRoom;
  int64_t reconnectMsgIdx = 0;
  int64_t reconnectSec = 0;

  // Dialogs.
  std::string modalErr;
  std::array<std::string, 2> modalInputs;  // create-room form: name, password
  int64_t modalIdx = 0;
  int64_t modalCursor = 0;
  std::string joinRoom;
  std::string joinPass;
  int64_t joinField = 0;
  std::vector<store::RoomEntry> myRoomsList;
  int64_t myRoomsIdx = 0;
  int64_t myRoomsScroll = 0;
  std::string confirmDeleteRoom;
  std::string myRoomsPassRoom;
  std::string myRoomsPassVal;
  bool myRoomsPassMode = false;
  std::string editRoomName;
  std::string editRoomPass;
  std::string editRoomMode;
  int64_t editCursor = 0;
  std::vector<protocol::Member> adminUsers;
  std::vector<protocol::Member> adminBans;
  int64_t adminIdx = 0;
  std::string adminMode;
  std::vector<protocol::RoomInfo> roomBrowserList;
  std::vector<protocol::RoomInfo> roomBrowserFiltered;
  int64_t roomBrowserIdx = 0;
  int64_t roomBrowserScroll = 0;
  int64_t roomBrowserFocus = 0;
  std::string roomBrowserQuery;
  std::string roomBrowserPass;
  std::string roomBrowserErr;
  bool roomBrowserPassMode = false;

  // Operations shared by several screens.
  void layout();
  void rebuildMenu();
  Cmd scheduleSpinnerTick() const;
  Cmd scheduleCursorBlink() const;
  Cmd scheduleReconnectTick() const;
  void loadFirstProfile();
  void syncViewport();

  // Message list (chat/). Lines are finished styled strings; id 0 marks a local line.
  void addLine(std::string line, int64_t msgID);
  void addLineForceBottom(std::string line, int64_t msgID);
  // Rewrites the entry at `index` (from 0) in place; its id stays.
  void replaceLine(std::size_t index, std::string line);
  void appendSystemLine(std::string_view text);
  void syncViewportForceBottom();

  // Chat screen (chat/, server_messages/room_messages.cpp, dialogs/): message list and paging.
  void clearMessages();  // lines and ids together
  std::string renderHistoryLine(const protocol::Message& msg) const;
  void requestMoreHistory();
  void mergeOlderHistory(const protocol::Message& msg);
  std::string viewMessages() const;

  // Chat screen: room and chat messages from the server, one handler per type.
  void onRooms(const protocol::Message& msg);
  void onMembers(const protocol::Message& msg);
  void onRoomMsg(const protocol::Message& msg);
  void onDirectMsg(const protocol::Message& msg);
  void onHistory(const protocol::Message& msg);
  void onTyping(const protocol::Message& msg);
  void onKicked(const protocol::Message& msg);
  void onAdminBans(const protocol::Message& msg);
  void onRoomClosed(const protocol::Message& msg, bool closed);
  void onRoomDeleted(const protocol::Message& msg);
  void onRoomRenamed(const protocol::Message& msg);
  // The room notices of a "system" message (password removed or set, room created, room
  // entered), after its line was added.
  void onRoomSystemNotice(const protocol::Message& msg);

  // Chat screen: input, layout, member panel, footer, focus.
  Cmd handleChatKey(const tui::KeyEvent& key);
  std::string viewChat() const;
  std::string viewInput() const;
  std::string viewRightPanel() const;
  std::string viewFooter() const;
  std::string viewHelpModal() const;
  std::string overlay(std::string_view dialog) const;
  void cycleFocus(int dir);
  void moveFooter(int dir);
  void moveMember(bool down);
  Cmd activateFooter();
  // The record of the room the user is in, or none.
  const roomInfo* currentRoomInfo() const;
  bool isAdminOfCurrentRoom() const;
  bool isOwnerOfCurrentRoom() const;
  void checkHistoryPaging();
  void sendInput();
  Cmd startDirectToMember();
  void pasteIntoInput();
  void openAdminDialog();
  void openRoomBrowser();
  void openCreateRoomForm();
  void leaveChat();

  // Room dialogs: create and join forms, room browser.
  Cmd handleModalKey(const tui::KeyEvent& key);
  void insertIntoModal(int fieldIdx, std::string_view text);
  void submitModal();
  std::string viewFormModal(std::string_view title) const;
  Cmd handleJoinRoomKey(const tui::KeyEvent& key);
  void submitJoinRoom();
  std::string viewJoinRoomModal() const;
  void applyRoomBrowserFilter();
  Cmd handleRoomBrowserKey(const tui::KeyEvent& key);
  void tryRoomBrowserEnter();
  std::string viewRoomBrowserModal() const;

  // Room dialogs: edit and delete a room, room administration.
  Cmd handleEditRoomKey(const tui::KeyEvent& key);
  void submitEditRoom();
  std::string viewEditRoomModal() const;
  // The remembered rooms the user owns, in the order of the remembered-room list.
  std::vector<store::RoomEntry> ownedRoomsList() const;
  Cmd handleDeleteRoomKey(const tui::KeyEvent& key);
  void deleteSelectedRoom();
  std::string viewDeleteRoomModal() const;
  Cmd handleAdminKey(const tui::KeyEvent& key);
  std::string viewAdminModal() const;

  // Room dialogs: the my-rooms list and its password prompt.
  Cmd handleMyRoomsKey(const tui::KeyEvent& key);
  Cmd handleMyRoomsPassKey(const tui::KeyEvent& key);
  std::string viewMyRoomsModal() const;
  std::string viewMyRoomsPassModal() const;

  // Main menu.
  Cmd handleMenuKey(const tui::KeyEvent& key);
  std::string viewMenu() const;

  // Account screens and login (screens/login.cpp, screens/settings*.cpp,
  // screens/password*.cpp, server_messages/account_messages.cpp, server_messages/wait.cpp).
  Cmd waitForServer(std::shared_ptr<Connection> c) const;
  Cmd tryAutoLogin();
  Cmd doLogin(std::string loginName, std::string password, std::string serverAddr);
  Cmd doRegister(std::string loginName, std::string password, std::string displayName,
                 std::string email, std::string serverAddr);
  void sendLogout();
  void resetProfileInternal();
  // Forgets the logged-in user's session: names, room history store, rooms and lines.
  void clearSession();
  Cmd handleAskPassKey(const tui::KeyEvent& key);
  std::string viewAskPassword() const;
  Cmd handleSettingsKey(const tui::KeyEvent& key);
  void insertIntoField(std::string_view s);
  Cmd saveSettings();
  std::string viewSettings() const;
  Cmd submitForgotPassword();
  Cmd submitChangePassword();
  void insertIntoForgot(std::string_view s);
  void insertIntoChange(std::string_view s);
  Cmd handleForgotPasswordKey(const tui::KeyEvent& key);
  std::string viewForgotPassword() const;

  const Services& services() const { return services_; }

 private:
  Cmd handleKey(const tui::KeyEvent& key);
  Cmd handleServer(const protocol::Message& msg);
  Cmd onReconnectTick();
  // Reconnection (reconnect.cpp): the countdown line and one attempt.
  void updateReconnectLine();
  Cmd tryReconnect();
  Cmd onInputBlink(const tui::TextAreaBlink& blink);
  Cmd inputBlinkCmd(std::optional<tui::BlinkRequest> request) const;
  void expireTypingUsers(WallClock::time_point now);
  bool drawsFieldCursor() const;

  // Account screens and login: helpers.
  Cmd onServerMessage(const serverMsg& event);
  void handlePing();
  void handleError(const protocol::Message& msg);
  void openJoinFormForPendingRoom(std::string error, int64_t field);
  Cmd handleLoginOk(const protocol::Message& msg);
  void updateProfileAfterLogin(const protocol::Message& msg, bool hasLocalProfile);
  void rememberServerRooms(const protocol::Message& msg);
  void handleLoginFail(const protocol::Message& msg);
  void handleRegisterFail(const protocol::Message& msg);
  void handleDisconnected();
  void handleAccountNotices(const std::string& text);
  void handlePasswordChanged();
  void dropConnection();
  Cmd openSession(std::shared_ptr<Connection> opened, std::string loginName, std::string password,
                  std::string serverAddr, const protocol::Message& request);
  std::string readClipboard() const;
  void backToMenuFromSettings();
  void resetPasswordForms();
  void moveSettingsFocus(const std::string& keyName);
  void enterSettingsTab(int64_t tab);
  std::string viewSettingsContent() const;
  std::string viewProfileTab() const;
  std::string viewForgotTab() const;
  std::string viewChangeTab() const;

  Cmd runMenuItem();
  void openRegistrationForm();
  void openSettings();

  Services services_;
  bool viewChanged_ = true;

  // How much of `messages` the viewport holds, so that a change costs only what changed.
  std::size_t syncedEntries_ = 0;
  std::string lastSyncedEntry_;
  void resyncViewport();
};

// The initial model: the first local profile (alphabetically) loaded into the settings form,
// the default server address otherwise.
Model NewModel(Services services);

}  // namespace plumo

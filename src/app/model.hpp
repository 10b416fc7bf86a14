#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/message_viewport.hpp"
#include "app/dialogs/admin.hpp"
#include "app/dialogs/create_room.hpp"
#include "app/dialogs/dialog.hpp"
#include "app/dialogs/edit_room.hpp"
#include "app/dialogs/join_room.hpp"
#include "app/dialogs/my_rooms.hpp"
#include "app/dialogs/room_browser.hpp"
#include "app/events.hpp"
#include "app/room_info.hpp"
#include "app/services.hpp"
#include "protocol/limits.hpp"
#include "store/history.hpp"
#include "store/profile.hpp"
#include "tui/widgets/text_area.hpp"

namespace plumo {

enum Screen : int {
  screenMenu = 0,
  screenChat = 1,
  screenSettings = 2,
  screenAskPassword = 3,
  screenForgotPassword = 4,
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
inline constexpr int kMessageLimit = static_cast<int>(protocol::limits::kMessageChars);
inline constexpr int kInputHeight = 3;
inline constexpr int kTypingSpinnerFrames = 6;
// The smallest window every screen is drawn in whole; below it a notice asks for a larger one.
inline constexpr int kMinWindowWidth = 70;
inline constexpr int kMinWindowHeight = 18;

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
  // The window title: "plumo — room", with "(N) " in front while N notified messages wait
  // unread (chat/notifications.cpp).
  std::string Title() const;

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
  MessageViewport msgViewport;
  bool hasMoreHistory = false;
  bool historyLoading = false;
  // Entries added below the view while it was scrolled up; forgotten once it is at the
  // bottom again.
  int64_t unseenBelow = 0;

  // Chat input and layout.
  tui::TextArea input;
  Focus focus = focusInput;
  FooterBtn footerIdx = btnJoinRoom;
  int64_t memberIdx = 0;
  int64_t memberScroll = 0;
  std::map<std::string, WallClock::time_point> typingUsers;
  int64_t spinnerFrame = 0;
  // What was sent from the input in this run, oldest first, for recalling with Up and Down.
  std::vector<std::string> sentInputs;

  // Notifications (chat/notifications.cpp). A terminal that never reports its focus counts
  // as focused.
  bool terminalFocused = true;
  int64_t unreadAlerts = 0;
  void onTerminalFocus(bool focused);
  // A room message naming the user, or a direct message, from someone else rings the bell;
  // while the terminal is not focused it also notifies and counts as unread.
  void alertIfForMe(const protocol::Message& msg, bool direct);
  // The bells and notifications asked for since the last call.
  Cmd takeAlerts();

  // Reconnection.
  std::string reconnectPass;
  bool reconnecting = false;
  std::string reconnectRoom;
  int64_t reconnectMsgIdx = 0;
  int64_t reconnectSec = 0;
  // The login under way was sent by the reconnection: its answer leaves the focus and the
  // input as the user had them.
  bool reloginAfterLoss = false;

  // Dialogs: the error line of whichever is open, and the state of each (dialogs/).
  std::string modalErr;
  CreateRoomState createForm;
  JoinRoomState joinForm;
  MyRoomsState myRooms;
  EditRoomState editRoom;
  AdminState admin;
  RoomBrowserState roomBrowser;
  int64_t helpScroll = 0;  // first text line of the help window shown on a short terminal

  // Operations shared by several screens.
  void layout();
  bool windowTooSmall() const;
  std::string viewSizeNotice() const;
  void rebuildMenu();
  Cmd scheduleSpinnerTick() const;
  Cmd scheduleCursorBlink() const;
  Cmd scheduleReconnectTick() const;
  void loadFirstProfile();
  void syncViewport();

  // Message list (chat/). Entries are styled text, wrapped to the pane only when drawn; id 0
  // marks a local line.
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
  std::string overlay(std::string_view dialog) const;
  void cycleFocus(int dir);
  void moveFooter(int dir);
  void moveMember(bool down);
  int64_t memberRowsShown() const;
  Cmd activateFooter();
  // The record of the room the user is in, or none.
  const roomInfo* currentRoomInfo() const;
  bool isAdminOfCurrentRoom() const;
  bool isOwnerOfCurrentRoom() const;
  void checkHistoryPaging();
  void sendInput();
  Cmd startDirectToMember();
  void pasteIntoInput();
  // Up (older) or Down in the input; false when the key is left to the text area.
  bool recallInput(bool older);
  void rememberSentInput(std::string text);
  void leaveChat();

  // Each dialog over the chat screen: its opener, keys, view and its reactions to the
  // server's answers, in its own file under dialogs/. dialogs/dialog.cpp routes keys and
  // drawing to the open one.

  // Create-room form (dialogs/create_room.cpp).
  void openCreateRoomForm();
  Cmd handleModalKey(const tui::KeyEvent& key);
  void insertIntoModal(int fieldIdx, std::string_view text);
  void submitModal();
  std::string viewFormModal(std::string_view title) const;
  std::string viewCreateRoomModal() const;

  // Join-room form (dialogs/join_room.cpp): opened when the server refuses the pending join
  // for a reason the user can correct.
  void openJoinFormForPendingRoom(std::string error, int64_t field);
  Cmd handleJoinRoomKey(const tui::KeyEvent& key);
  void submitJoinRoom();
  std::string viewJoinRoomModal() const;

  // Room browser (dialogs/room_browser.cpp).
  void openRoomBrowser();
  void applyRoomBrowserFilter();
  Cmd handleRoomBrowserKey(const tui::KeyEvent& key);
  void tryRoomBrowserEnter();
  std::string viewRoomBrowserModal() const;
  // Takes the server's room list while the browser is open; false when it is not.
  bool roomBrowserOnRooms(const protocol::Message& msg);
  void roomBrowserOnRoomEntered();

  // My-rooms list and its password prompt (dialogs/my_rooms.cpp, dialogs/my_rooms_view.cpp).
  void openMyRooms();
  // The prompt's keys while it is open, the list's otherwise; the same for drawing.
  Cmd handleMyRoomsDialogKey(const tui::KeyEvent& key);
  std::string viewMyRoomsDialog() const;
  Cmd handleMyRoomsKey(const tui::KeyEvent& key);
  Cmd handleMyRoomsPassKey(const tui::KeyEvent& key);
  std::string viewMyRoomsModal() const;
  std::string viewMyRoomsPassModal() const;
  // The remembered rooms again, into the rows; the selection is left as it is.
  void reloadMyRoomsList();
  void myRoomsOnRooms();
  void myRoomsOnPasswordNotice();
  void myRoomsOnRoomEntered(const std::string& room);
  // Asks again for the password of the join the list sent; false when the list sent none.
  bool myRoomsOnWrongPassword();

  // Edit-room dialog (dialogs/edit_room.cpp), opened from the my-rooms list on its selected
  // row.
  void openEditRoom(bool rename);
  Cmd handleEditRoomKey(const tui::KeyEvent& key);
  void submitEditRoom();
  std::string viewEditRoomModal() const;

  // The open dialog's error line, where an answer of the server to an action taken in the
  // dialog is shown; none when no dialog with one is open (dialogs/dialog.cpp).
  std::string* openDialogErrorLine();

  // Delete-room list (dialogs/delete_room.cpp): asks before it deletes.
  void openDeleteRoomList();
  // The remembered rooms the user owns, in the order of the remembered-room list.
  std::vector<store::RoomEntry> ownedRoomsList() const;
  Cmd handleDeleteRoomKey(const tui::KeyEvent& key);
  void askToDeleteSelectedRoom();
  // Deletes the room the question was about.
  void deleteSelectedRoom();
  std::string viewDeleteRoomModal() const;
  void deleteListOnRooms();

  // Room administration (dialogs/admin.cpp).
  void openAdminDialog();
  Cmd handleAdminKey(const tui::KeyEvent& key);
  std::string viewAdminModal() const;
  void adminOnMembers(const protocol::Message& msg);
  void onAdminBans(const protocol::Message& msg);

  // Help window (dialogs/help.cpp).
  void openHelp();
  Cmd handleHelpKey(const tui::KeyEvent& key);
  std::string viewHelpModal() const;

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
  // A refused recovery request turns "sent" back into the form with the server's reason.
  void onRecoveryAnswer(const recoveryAnswerMsg& answer);
  Cmd submitChangePassword();
  void insertIntoForgot(std::string_view s);
  void insertIntoChange(std::string_view s);
  Cmd handleForgotPasswordKey(const tui::KeyEvent& key);
  std::string viewForgotPassword() const;

  const Services& services() const { return services_; }

 private:
  std::vector<Cmd> alerts_;
  // The entry of sentInputs shown in the input, and the value it was shown as.
  std::size_t recallPos_ = 0;
  std::string recalledValue_;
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
  Cmd handleLoginOk(const protocol::Message& msg);
  // Why the password of a new profile could not be kept, when it could not.
  std::optional<std::string> updateProfileAfterLogin(const protocol::Message& msg,
                                                     bool hasLocalProfile);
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
  // Compact: one line per field, for terminals too small for the boxed form.
  std::string viewSettingsContent(bool compact) const;
  std::string viewProfileTab(bool compact) const;
  std::string viewForgotTab(bool compact) const;
  std::string viewChangeTab(bool compact) const;

  Cmd runMenuItem();
  void openRegistrationForm();
  void openSettings();

  Services services_;
  bool viewChanged_ = true;
};

// The initial model: the first local profile (alphabetically) loaded into the settings form,
// the default server address otherwise.
Model NewModel(Services services);

}  // namespace plumo

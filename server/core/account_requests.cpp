/*
 * Handles the account requests of a connected client: registration, login, password recovery,
 * display name and password changes, logout and pong. Password hashing and checking go to
 * offloadFor, and a continuation receives the result and sends the answer. A login passes through
 * afterTurn twice, first keyed by the peer address and then by the account, with guesses_
 * recording each outcome. It then goes to checkLogin and finishLogin, which either calls logIn or
 * first probes an older session, locally through onPong or remotely through remoteProbes_ and the
 * cluster bus. While a probe or a throttling wait is pending, the client's input is held.
 */
#include <fmt/format.h>

#include <ctime>
#include <utility>

#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "core/names.hpp"
#include "core/outbox.hpp"
#include "core/password.hpp"
#include "protocol/limits.hpp"
#include "protocol/notices.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo::server {

using protocol::Message;
namespace notices = protocol::notices;

namespace {

// The client keeps a profile file per login, so a login must be usable as a file name and
// must not break the quoting of notices.
bool loginIsStorable(std::string_view login) {
  // Rejects a login that contains a slash, a backslash or a double quote anywhere, so "a/b" fails
  // while "a.b" passes.
  return login.find_first_of("/\\\"") == std::string_view::npos;
}

bool longerThan(std::string_view text, std::size_t chars) {
  // Counts code points, not bytes: "Привет" is 12 bytes but 6 characters, so the limits match what
  // a user sees in a form.
  return text::codePointCount(text) > chars;
}

// The texts of the client's own forms, whose limits these are.
std::string tooLongLogin() {
  return fmt::format("Логин не длиннее {} символов", protocol::limits::kLoginChars);
}

constexpr std::string_view kHiddenInLogin =
    "Логин не может содержать невидимые и управляющие символы";
constexpr std::string_view kHiddenInDisplay =
    "Имя не может содержать невидимые и управляющие символы";

std::string tooLongDisplay() {
  return fmt::format("Имя не длиннее {} символов", protocol::limits::kDisplayNameChars);
}

std::string publicId(UserId id) {
  return fmt::format("u{}", id);
}

// Recovery means the password matched the pending hash set by a recovery letter, not the current
// one.
enum class PasswordCheck { wrong, current, recovery };

// A failure always costs two hash checks, with or without a recovery password pending.
PasswordCheck checkPassword(const std::string& password, const UserRecord& user) {
  if (passwordMatches(password, user.passwordHash)) return PasswordCheck::current;
  // With no pending hash, the decoy stands in for the pending-hash check, and its result is
  // ignored.
  if (user.pendingHash.empty()) {
    passwordMatches(password, decoyHash());
    return PasswordCheck::wrong;
  }
  // The current hash is tried first, so a password equal to both counts as current.
  if (passwordMatches(password, user.pendingHash)) return PasswordCheck::recovery;
  return PasswordCheck::wrong;
}

// An unknown login costs what a wrong password costs.
PasswordCheck checkUnknown(const std::string& password) {
  // Two decoy checks match the two a known account spends on a wrong password; the results are
  // discarded.
  passwordMatches(password, decoyHash());
  passwordMatches(password, decoyHash());
  return PasswordCheck::wrong;
}

}  // namespace

// The checks run in order and the first failing one answers. Every cheap check, including the
// store lookups, comes before the address rate and the costly hash, so bad input never reaches
// hashing.
void ChatService::handleAuth(const ClientPtr& client, Message& msg) {
  if (client->loggedIn()) return refuse(*client, "already_logged_in", "Вы уже вошли в аккаунт");
  const std::string login(text::trimSpace(msg.Login));
  const std::string display(text::trimSpace(msg.DisplayName));
  const std::string email(text::trimSpace(msg.Email));
  auto fail = [&](std::string code, std::string_view text) {
    send(*client, Message{.Type = "register_fail", .Text = std::string(text), .Code = code});
  };
  // Trimming comes first, so a login of only spaces is refused as empty.
  if (login.empty()) return fail("bad_login", "Логин не может быть пустым");
  if (!loginIsStorable(login)) {
    return fail("bad_login", "Логин не может содержать символы /, \\ и двойные кавычки");
  }
  if (longerThan(login, protocol::limits::kLoginChars)) return fail("bad_login", tooLongLogin());
  if (hasHiddenCharacters(login)) return fail("bad_login", kHiddenInLogin);
  if (longerThan(display, protocol::limits::kDisplayNameChars)) {
    return fail("bad_display", tooLongDisplay());
  }
  if (hasHiddenCharacters(display)) return fail("bad_display", kHiddenInDisplay);
  if (longerThan(email, protocol::limits::kEmailChars)) {
    return fail("bad_email",
                fmt::format("Email не длиннее {} символов", protocol::limits::kEmailChars));
  }
  if (msg.Password.empty()) return fail("bad_password", "Пароль не может быть пустым");
  // These lookups only spare a hash; addUser below reports the same conflicts again if the login
  // or email was taken after this point.
  if (store_->userByLogin(login)) return fail("login_taken", notices::kLoginTaken);
  if (store_->userByEmail(email)) return fail("email_taken", notices::kEmailTaken);
  // When the rate is exceeded, handleAuth returns without sending register_fail itself.
  if (!withinAddressRate(*client, "registration", options_.rates.registrations)) return;
  // Only the password's length is logged, never its text.
  serverLogf("[auth] {} password length {}", text::quote(login), msg.Password.size());
  offloadFor(
      client, [password = msg.Password] { return hashPassword(password); },
      [this, client, login, display, email, fail](std::string hash) {
        // An empty hash counts as a failed hashing, and no user is added.
        if (hash.empty())
          return fail("internal", "Не удалось сохранить пароль, попробуйте ещё раз");
        switch (store_->addUser(login, display, email, hash)) {
          case NewUserOutcome::loginTaken:
            return fail("login_taken", notices::kLoginTaken);
          case NewUserOutcome::emailTaken:
            return fail("email_taken", notices::kEmailTaken);
          case NewUserOutcome::failed:
            return fail("internal", "Не удалось создать аккаунт, попробуйте ещё раз");
          case NewUserOutcome::added:
            break;
        }
        // The record is read back to get the new id; if that lookup fails, nothing more is sent.
        if (const auto user = store_->userByLogin(login)) logIn(client, *user, "register_ok");
      });
}

void ChatService::handleLogin(const ClientPtr& client, Message& msg) {
  if (client->loggedIn()) return refuse(*client, "already_logged_in", "Вы уже вошли в аккаунт");
  const std::string login(text::trimSpace(msg.Login));
  serverLogf("[login] {} password length {}", text::quote(login), msg.Password.size());
  // Both the account and the address wait their turns: guesses spread over many connections
  // or many accounts are slowed alike.
  afterTurn(client, "address " + client->transport->peerAddress(),
            [this, client, login, password = msg.Password] {
              afterTurn(client, "account " + nameKey(login),
                        [this, client, login, password] { checkLogin(client, login, password); });
            });
}

void ChatService::afterTurn(const ClientPtr& client, const std::string& key,
                            std::function<void()> check) {
  // admit gives the time this key must still wait. Zero or less runs the check at once, on the
  // same call stack.
  const auto wait = guesses_.admit(key);
  if (wait <= LoginThrottle::Clock::duration::zero()) return check();
  // Input is held so the client's further requests stay queued behind the pending check.
  client->transport->holdInput(true);
  // Rounding up to whole milliseconds keeps the timer from firing before the wait is over: 1.2 ms
  // becomes 2 ms.
  runtime_.after(std::chrono::ceil<std::chrono::milliseconds>(wait),
                 [client, check = std::move(check)] {
                   // A client that left during the wait gets no check, and its hold is not
                   // released.
                   if (client->gone) return;
                   client->transport->holdInput(false);
                   check();
                 });
}

void ChatService::checkLogin(const ClientPtr& client, const std::string& login,
                             const std::string& password) {
  // The client may have gone during the throttling waits.
  if (client->gone) return;
  const auto user = store_->userByLogin(login);
  const std::string accountKey = "account " + nameKey(login);
  const std::string addressKey = "address " + client->transport->peerAddress();
  offloadFor(
      client,
      [password, user] { return user ? checkPassword(password, *user) : checkUnknown(password); },
      [this, client, user, accountKey, addressKey](PasswordCheck check) {
        // A failure counts against both the account and the address keys, and a success clears
        // both.
        if (check == PasswordCheck::wrong || !user) {
          guesses_.failed(accountKey);
          guesses_.failed(addressKey);
          return send(*client, Message{.Type = "login_fail",
                                       .Text = "Неверный логин или пароль",
                                       .Code = "bad_credentials"});
        }
        guesses_.succeeded(accountKey);
        guesses_.succeeded(addressKey);
        // The recovery password replaces the old one only once it has been used.
        if (check == PasswordCheck::recovery) store_->setPasswordHash(user->id, user->pendingHash);
        finishLogin(client, *user);
      });
}

void ChatService::finishLogin(const ClientPtr& client, const UserRecord& user) {
  // If presence can be claimed, nobody holds this user and the login completes at once.
  if (presence_->claim(user)) return logIn(client, user, "login_ok");
  // A session of the same user on this instance is pinged rather than replaced outright.
  if (const ClientPtr older = onlineSession(user.id)) {
    return probeOlderSession(client, older, user);
  }
  auto holder = presence_->holderOf(user.id);
  if (!holder) {
    // The session was left by an instance that died, or ended meanwhile: it gives way, and
    // the room it was in hears of it.
    sweepPresence();
    // After the sweep a stale holder may be gone, so claiming is tried once more before asking who
    // holds the user.
    if (presence_->claim(user)) return logIn(client, user, "login_ok");
    holder = presence_->holderOf(user.id);
  }
  // With no holder left, or this instance named as holder but without a local session, the login
  // proceeds.
  if (!holder || *holder == bus_->instance()) return logIn(client, user, "login_ok");
  probeRemoteSession(client, *holder, user);
}

// A user who is online elsewhere may be a client coming back after a network drop whose old
// session the server has not noticed yet: the old session is pinged, and only an answer keeps it.
void ChatService::probeOlderSession(const ClientPtr& client, const ClientPtr& older,
                                    const UserRecord& user) {
  // Shared by the pong callback and the timer: whichever runs first settles the probe, and the
  // other returns.
  auto settled = std::make_shared<bool>(false);
  client->transport->holdInput(true);
  // A pong within the wait means the old session is alive, so the new client is refused and hung
  // up.
  older->onPong = [this, client, settled] {
    if (*settled) return;
    *settled = true;
    client->transport->holdInput(false);
    if (client->gone) return;
    refuse(*client, "already_online", "Этот пользователь уже в сети с другого устройства");
    client->transport->hangUp();
  };
  // The counter is reset before this ping is sent.
  older->unansweredPings = 0;
  send(*older, Message{.Type = "ping"});
  // On timeout, onPong is cleared so a late pong does nothing. If a different session became
  // current meanwhile, the new client is refused. If the old one is still current, it is
  // disconnected before logIn.
  runtime_.after(options_.takeoverWait, [this, client, older, user, settled] {
    if (*settled) return;
    *settled = true;
    older->onPong = nullptr;
    client->transport->holdInput(false);
    if (client->gone) return;
    const ClientPtr current = onlineSession(user.id);
    if (current && current != older) {
      refuse(*client, "already_online", "Этот пользователь уже в сети с другого устройства");
      return client->transport->hangUp();
    }
    if (current) {
      serverLogf("[login] {}: the old session did not answer, taking it over",
                 text::quote(user.login));
      disconnected(older);
      older->transport->disconnect();
    }
    logIn(client, user, "login_ok");
  });
}

// The same for a session held by another instance, which pings it on this one's behalf: an
// answer comes back as an "alive" event, and silence lets this login take the session over.
void ChatService::probeRemoteSession(const ClientPtr& client, InstanceId holder,
                                     const UserRecord& user) {
  // Only one remote probe per user at a time; a second login while one is pending is refused at
  // once.
  if (remoteProbes_.contains(user.id)) {
    refuse(*client, "already_online", "Этот пользователь уже в сети с другого устройства");
    return client->transport->hangUp();
  }
  client->transport->holdInput(true);
  // The entry is what settleRemoteProbe finds, whether it is reached through this timer or through
  // an answer from the holder.
  remoteProbes_[user.id] = RemoteProbe{client, user, holder};
  bus_->publish(ClusterEvent{.kind = ClusterEvent::Kind::probe, .to = holder, .user = user.id});
  runtime_.after(options_.takeoverWait, [this, client, user] {
    const auto probe = remoteProbes_.find(user.id);
    // The timer settles only its own probe, so after a settled probe and a new one for the same
    // user, an old timer leaves the new probe alone.
    if (probe != remoteProbes_.end() && probe->second.client == client) {
      settleRemoteProbe(user.id, false);
    }
  });
}

void ChatService::settleRemoteProbe(UserId user, bool answered) {
  const auto found = remoteProbes_.find(user);
  if (found == remoteProbes_.end()) return;
  // The probe is taken out of the map before anything is sent, so a second settle for the same
  // user finds nothing.
  const RemoteProbe probe = std::move(found->second);
  remoteProbes_.erase(found);
  probe.client->transport->holdInput(false);
  if (probe.client->gone) return;
  if (answered) {
    refuse(*probe.client, "already_online", "Этот пользователь уже в сети с другого устройства");
    return probe.client->transport->hangUp();
  }
  serverLogf("[login] {}: the old session on another instance did not answer, taking it over",
             text::quote(probe.user.login));
  logIn(probe.client, probe.user, "login_ok");
  // The holder instance is told that its session has been taken over.
  bus_->publish(
      ClusterEvent{.kind = ClusterEvent::Kind::takeover, .to = probe.holder, .user = user});
}

void ChatService::logIn(const ClientPtr& client, const UserRecord& user,
                        std::string_view answerType) {
  // The client is filled in and registered in online_ and presence before the answer goes out. The
  // answer carries the user's rooms, at most kMaxListedRooms of them.
  client->userId = user.id;
  client->login = user.login;
  client->display = user.display;
  online_[user.id] = client;
  presence_->take(user);
  client->transport->loggedIn();
  serverLogf("[login] {} is {}", text::quote(user.login), publicId(user.id));
  send(*client,
       Message{
           .Type = std::string(answerType),
           .ID = publicId(user.id),
           .Login = user.login,
           .DisplayName = user.display,
           .Email = user.email,
           .RoomsInfo = roomInfos(
               store_->roomListing(user.id, ChatStore::Rooms::viewers, kMaxListedRooms), user.id)});
}

void ChatService::handleForgotPassword(const ClientPtr& client, Message& msg) {
  // The rate is checked before any lookup or hashing work.
  if (!withinAddressRate(*client, "recovery", options_.rates.recoveries)) return;
  const auto user = store_->userByEmail(text::trimSpace(msg.Email));
  // Known address or not, the same work is done and the answer depends only on whether a
  // letter can be sent, so that nobody learns which addresses have accounts.
  offloadFor(
      client,
      [] {
        std::string password = randomPassword();
        // An empty random password gives an empty hash, which sendNewPassword treats as a failure.
        std::string hash = password.empty() ? std::string{} : hashPassword(password);
        return std::pair{password, hash};
      },
      [this, client, user](std::pair<std::string, std::string> fresh) {
        // For an unknown address, the answer depends only on whether the outbox is usable, the
        // same condition under which a known one would succeed.
        const bool sent = user ? sendNewPassword(*user, fresh.first, fresh.second)
                               : outboxUsable(options_.outboxPath);
        if (!sent) {
          return refuse(*client, "mail_failed",
                        "Не удалось отправить письмо с новым паролем, попробуйте позже");
        }
        notice(*client, "Если этот email зарегистрирован, на него отправлен новый пароль");
      });
}

// The old password stays valid until the new one is used, so that knowing somebody's e-mail is
// not enough to lock them out; a new password that could not be sent gives way to the one
// pending before.
bool ChatService::sendNewPassword(const UserRecord& user, std::string_view password,
                                  std::string_view hash) {
  // The pending hash is stored before the letter is written, so a failure here sends nothing.
  if (hash.empty() || !store_->setPendingHash(user.id, hash)) return false;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  // The UTC timestamp in this form takes 20 characters, within the 32-byte buffer.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string letter = fmt::format(
      "Date: {}\nTo: {}\nSubject: Новый пароль plumo\n\nЛогин: {}\nНовый пароль: {}\n"
      "Старый пароль действует, пока вы не войдёте с новым.\n\n",
      stamp, user.email, user.login, password);
  const bool written = appendToOutbox(options_.outboxPath, letter);
  // A failed write puts back the pending hash read with the user record, possibly empty, so a
  // recovery password sent before stays usable.
  if (!written) store_->setPendingHash(user.id, user.pendingHash);
  serverLogf("[forgot] {}: {}", text::quote(user.login),
             written ? "new password written to the outbox" : "cannot write the outbox");
  return written;
}

void ChatService::handleSetDisplay(const ClientPtr& client, Message& msg) {
  const std::string display(text::trimSpace(msg.DisplayName));
  if (longerThan(display, protocol::limits::kDisplayNameChars)) {
    return refuse(*client, "bad_display", tooLongDisplay());
  }
  if (hasHiddenCharacters(display))
    return refuse(*client, "bad_display", std::string(kHiddenInDisplay));
  // The store is updated first, and the client, presence and room members change only when it
  // succeeds.
  if (!store_->setDisplay(client->userId, display)) {
    return refuse(*client, "internal", "Не удалось сохранить отображаемое имя");
  }
  client->display = display;
  presence_->renamed(client->userId, display);
  notice(*client, std::string(notices::kDisplayUpdated));
  // roomId 0 means no room, so no member list is sent.
  if (client->roomId != 0) announceMembers(client->roomId);
}

void ChatService::handleChangePassword(const ClientPtr& client, Message& msg) {
  if (msg.NewPassword.empty()) {
    return refuse(*client, "bad_password", "Новый пароль не может быть пустым");
  }
  const auto user = store_->userById(client->userId);
  if (!user) return refuse(*client, "internal", "Аккаунт не найден");
  serverLogf("[change_password] {} new password length {}", text::quote(user->login),
             msg.NewPassword.size());
  offloadFor(
      client,
      [old = msg.Password, fresh = msg.NewPassword, user = *user] {
        // checkPassword also accepts the pending recovery password as the old one. An empty string
        // signals a wrong old password to the continuation.
        return checkPassword(old, user) == PasswordCheck::wrong ? std::string{}
                                                                : hashPassword(fresh);
      },
      [this, client](std::string hash) {
        // "неверный пароль" is kept out of this text: the client reads it as a room refusal.
        if (hash.empty())
          return refuse(*client, "wrong_old_password", "Текущий пароль указан неверно");
        if (!store_->setPasswordHash(client->userId, hash)) {
          return refuse(*client, "internal", "Не удалось сохранить пароль");
        }
        notice(*client, std::string(notices::kPasswordUpdated));
      });
}

void ChatService::handleLogout(const ClientPtr& client, Message&) {
  serverLogf("[logout] {}", text::quote(client->login));
  // The session is taken down in the service before the connection is hung up.
  disconnected(client);
  client->transport->hangUp();
}

void ChatService::handlePong(const ClientPtr& client, Message&) {
  client->unansweredPings = 0;
  // exchange clears onPong before calling it, so each callback runs at most once even if pongs
  // repeat.
  if (auto answered = std::exchange(client->onPong, nullptr)) answered();
}

}  // namespace plumo::server

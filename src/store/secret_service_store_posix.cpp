/*
 * Implements SecretServiceStore on libsecret's synchronous password calls. Each call runs through
 * guarded, where a Watchdog cancels the call's GCancellable once callLimit_ passes. An entry is
 * identified by its "kind" attribute ("profile" or "room"), its lower-case login and, for rooms,
 * its room name, all under the program's own schema. After a call times out, restUntil_ moves 30
 * seconds ahead. Until then, read is unanswered, write fails, remove reports success, and roomsOf
 * gives none, all without calling the service. Failures other than timeouts do not start a rest.
 * systemCredentialStore at the end hands out this store with its default limit.
 */
#include <libsecret/secret.h>

#include <memory>

#include "platform/log.hpp"
#include "store/secret_service_store.hpp"
#include "store/system_credential_store.hpp"
#include "store/watchdog.hpp"

namespace plumo::store {

namespace {

using Failure = SecretServiceStore::Failure;

// The rest that follows a timed-out call. It applies to timeouts only.
constexpr auto kRestAfterTimeout = std::chrono::seconds(30);

// Entries live under the program's own schema, so that no other program's entry can match.
const SecretSchema& schema() {
  static const SecretSchema s = [] {
    SecretSchema init{};
    init.name = "plumo.Password";
    init.flags = SECRET_SCHEMA_NONE;
    // Three string attributes. Profile entries set only "kind" and "login".
    init.attributes[0] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
    init.attributes[1] = {"login", SECRET_SCHEMA_ATTRIBUTE_STRING};
    init.attributes[2] = {"room", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return init;
  }();
  return s;
}

// Deleter overloads chosen by pointer type, so one functor serves each GLib handle wrapped in
// unique_ptr.
struct GlibFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(GCancellable* cancellable) const { g_object_unref(cancellable); }
};
using AttributeTable = std::unique_ptr<GHashTable, GlibFree>;
using ErrorPtr = std::unique_ptr<GError, GlibFree>;

void put(GHashTable* table, const char* name, const char* value) {
  // g_hash_table_new has no free functions, so the table keeps the pointers without copying them.
  // The const_cast only fits GLib's gpointer parameters.
  g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value));
}

// The table points into `login`, which must outlive it.
AttributeTable loginAttributes(const char* kind, const std::string& login) {
  AttributeTable table(g_hash_table_new(g_str_hash, g_str_equal));
  put(table.get(), "kind", kind);
  put(table.get(), "login", login.c_str());
  return table;
}

AttributeTable entryAttributes(const CredentialKey& key) {
  // For example, {"bob", ""} gives kind=profile, login=bob, while {"bob", "chat"} gives kind=room,
  // login=bob, room=chat.
  if (key.room.empty()) return loginAttributes("profile", key.login);
  AttributeTable table = loginAttributes("room", key.login);
  put(table.get(), "room", key.room.c_str());
  return table;
}

template <class T>
struct Outcome {
  T value;
  ErrorPtr error;
  bool timedOut;
};

// Runs one blocking libsecret call, cancelling it when it outlives `limit`.
template <class T, class Call>
Outcome<T> guarded(std::chrono::milliseconds limit, Call call) {
  std::unique_ptr<GCancellable, GlibFree> cancellable(g_cancellable_new());
  GError* error = nullptr;
  // The watchdog is declared after the cancellable, so it is destroyed first and cannot cancel a
  // freed object.
  Watchdog watchdog(limit, [c = cancellable.get()] { g_cancellable_cancel(c); });
  T value = call(cancellable.get(), &error);
  // expired() is read after the call returns. read and write check the value first, so a result
  // that did arrive is still used.
  return {value, ErrorPtr(error), watchdog.expired()};
}

// Bus and D-Bus failures mean no Secret Service can be reached; the service's own errors are
// refusals.
template <class T>
Failure classify(const Outcome<T>& outcome) {
  if (outcome.timedOut) return Failure::TimedOut;
  // Errors outside the SECRET_ERROR domain (bus or D-Bus) count as Unreachable. A SECRET_ERROR, or
  // a failure with no error at all, counts as Refused.
  if (outcome.error && outcome.error->domain != SECRET_ERROR) return Failure::Unreachable;
  return Failure::Refused;
}

template <class T>
void logFailure(std::string_view operation, const Outcome<T>& outcome) {
  // A call cancelled or failed without a GError is logged with a fixed no-answer text.
  const char* detail = outcome.error ? outcome.error->message : "нет ответа";
  logf("[store] хранилище паролей: {} не удалось: {}", operation, detail);
}

std::string storeFailureText(Failure failure) {
  switch (failure) {
    case Failure::Unreachable:
      return std::string(kCredentialStoreUnavailable);
    case Failure::TimedOut:
      return "хранилище паролей не ответило (возможно, оно заблокировано)";
    case Failure::Refused:
      break;
  }
  // Refused falls out of the switch and gets the refusal text.
  return "хранилище паролей отказалось сохранить пароль";
}

std::string labelOf(const CredentialKey& key) {
  // The label is what the desktop store shows. It names the login and, for room entries, the room.
  if (key.room.empty()) return "plumo: пароль " + key.login;
  return "plumo: комната " + key.room + " (" + key.login + ")";
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds callLimit)
    : callLimit_(callLimit) {}

bool SecretServiceStore::resting() {
  std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::now() < restUntil_;
}

void SecretServiceStore::restAfter(Failure failure) {
  if (failure != Failure::TimedOut) return;
  std::lock_guard lock(mutex_);
  restUntil_ = std::chrono::steady_clock::now() + kRestAfterTimeout;
}

Lookup SecretServiceStore::read(const CredentialKey& key) {
  const Lookup unanswered{.secret = std::nullopt, .answered = false};
  // While resting, no call is made and the lookup counts as unanswered, so History and
  // ProfileStore treat the password as unknown.
  if (resting()) return unanswered;
  auto attributes = entryAttributes(key);
  auto outcome = guarded<gchar*>(callLimit_, [&](GCancellable* c, GError** e) {
    return secret_password_lookupv_sync(&schema(), attributes.get(), c, e);
  });
  if (outcome.value != nullptr) {
    std::string secret(outcome.value);
    // The found secret is copied out and then released with libsecret's own free function.
    secret_password_free(outcome.value);
    return {.secret = std::move(secret), .answered = true};
  }
  // A null result with no error and no timeout means no entry exists. It returns the default
  // Lookup.
  if (!outcome.error && !outcome.timedOut) return {};
  logFailure("чтение", outcome);
  restAfter(classify(outcome));
  return unanswered;
}

std::optional<Error> SecretServiceStore::write(const CredentialKey& key, std::string_view secret) {
  // While resting, the write reports the timeout text, so the caller keeps old passwords in its
  // files.
  if (resting()) return Error{storeFailureText(Failure::TimedOut)};
  auto attributes = entryAttributes(key);
  const std::string label = labelOf(key);
  // The copy supplies the NUL-terminated string the C call needs.
  const std::string text(secret);
  auto outcome = guarded<gboolean>(callLimit_, [&](GCancellable* c, GError** e) {
    return secret_password_storev_sync(&schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                       label.c_str(), text.c_str(), c, e);
  });
  if (outcome.value) return std::nullopt;
  logFailure("запись", outcome);
  const Failure failure = classify(outcome);
  restAfter(failure);
  return Error{storeFailureText(failure)};
}

std::optional<Error> SecretServiceStore::remove(const CredentialKey& key) {
  // While resting, nothing is removed and no error is reported.
  if (resting()) return std::nullopt;
  auto attributes = entryAttributes(key);
  auto outcome = guarded<gboolean>(callLimit_, [&](GCancellable* c, GError** e) {
    return secret_password_clearv_sync(&schema(), attributes.get(), c, e);
  });
  // FALSE without an error: there was nothing to remove.
  if (!outcome.error && !outcome.timedOut) return std::nullopt;
  logFailure("удаление", outcome);
  const Failure failure = classify(outcome);
  restAfter(failure);
  // A store that cannot be reached holds nothing that could be removed.
  if (failure != Failure::Refused) return std::nullopt;
  return Error{"хранилище паролей отказалось удалить пароль"};
}

std::optional<std::vector<std::string>> SecretServiceStore::roomsOf(std::string_view login) {
  if (resting()) return std::nullopt;
  const std::string owner(login);
  // The search matches kind=room and the login alone, so it finds every room entry of that login;
  // SECRET_SEARCH_ALL returns all of them.
  auto attributes = loginAttributes("room", owner);
  auto outcome = guarded<GList*>(callLimit_, [&](GCancellable* c, GError** e) {
    return secret_password_searchv_sync(&schema(), attributes.get(), SECRET_SEARCH_ALL, c, e);
  });
  // The result list is freed on every return path, including the error path.
  std::unique_ptr<GList, void (*)(GList*)> items(
      outcome.value, [](GList* list) { g_list_free_full(list, g_object_unref); });
  if (outcome.error || outcome.timedOut) {
    logFailure("поиск", outcome);
    restAfter(classify(outcome));
    return std::nullopt;
  }
  std::vector<std::string> rooms;
  for (GList* it = items.get(); it != nullptr; it = it->next) {
    // The attribute table is wrapped so that it is unreferenced after the room name has been
    // copied out.
    AttributeTable found(secret_retrievable_get_attributes(SECRET_RETRIEVABLE(it->data)));
    const auto* room = static_cast<const char*>(g_hash_table_lookup(found.get(), "room"));
    // Entries without a "room" attribute are skipped.
    if (room != nullptr) rooms.emplace_back(room);
  }
  return rooms;
}

}  // namespace plumo::store

namespace plumo::store {

// Returns a SecretServiceStore with its default two-second call limit.
std::shared_ptr<CredentialStore> systemCredentialStore() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace plumo::store

/*
 * Implements CredentialStore over the Windows Credential Manager's generic credentials. targetOf
 * turns a key into one target name. read, write and remove each address that single name, and
 * roomsOf enumerates the names under "<prefix><login>/" and unescapes their room part. Failures
 * are logged with their Windows error code. A missing logon session counts as a store that holds
 * nothing, except on write, where it is reported as kCredentialStoreUnavailable.
 */
#include <windows.h>
// (windows.h first: wincred.h needs its types)
#include <wincred.h>

#include <algorithm>

#include "platform/log.hpp"
#include "platform/wide_text.hpp"
#include "store/credential_manager_store.hpp"
#include "store/system_credential_store.hpp"

namespace plumo::store {

namespace {

using platform::utf8FromWide;
using platform::wideFromUtf8;

struct Code {
  char c;
  std::string_view text;
};
// escaped and unescaped share this table. '%' needs its own code so that decoding is unambiguous:
// a room "a/b" becomes "a%2Fb" and cannot pass for a nested name.
constexpr Code kCodes[] = {{'%', "%25"}, {'/', "%2F"}, {'*', "%2A"}};

std::string escaped(std::string_view part) {
  std::string out;
  for (char c : part) {
    auto code =
        std::find_if(std::begin(kCodes), std::end(kCodes), [c](Code k) { return k.c == c; });
    if (code == std::end(kCodes)) {
      out += c;
    } else {
      out += code->text;
    }
  }
  return out;
}

// Matches each position against the three codes and copies anything else unchanged, so "50%25"
// gives "50%", and a lone '%' stays as it is.
std::string unescaped(std::string_view part) {
  std::string out;
  while (!part.empty()) {
    auto code = std::find_if(std::begin(kCodes), std::end(kCodes),
                             [part](Code k) { return part.starts_with(k.text); });
    if (code == std::end(kCodes)) {
      out += part.front();
      part.remove_prefix(1);
    } else {
      out += code->c;
      part.remove_prefix(code->text.size());
    }
  }
  return out;
}

// No logon session means no credential store to reach (a service account, a broken profile).
bool unreachable(DWORD error) {
  return error == ERROR_NO_SUCH_LOGON_SESSION;
}

void logFailure(std::string_view operation, DWORD error) {
  logf("[store] хранилище паролей: {} не удалось: ошибка Windows {}", operation, error);
}

}  // namespace

std::string CredentialManagerStore::targetOf(const CredentialKey& key) const {
  std::string target = prefix_ + escaped(key.login);
  // An empty room names the profile password. Login "u" with room "x" gives "plumo:u/x", and login
  // "u" alone gives "plumo:u".
  if (!key.room.empty()) target += "/" + escaped(key.room);
  return target;
}

Lookup CredentialManagerStore::read(const CredentialKey& key) {
  PCREDENTIALW found = nullptr;
  if (!CredReadW(wideFromUtf8(targetOf(key)).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    const DWORD error = GetLastError();
    // A missing entry is an answered lookup with no secret. Any other error leaves answered false,
    // so callers do not treat the absence as fact.
    if (error == ERROR_NOT_FOUND) return {};
    logFailure("чтение", error);
    return {.secret = std::nullopt, .answered = false};
  }
  // The blob bytes are copied as stored, with no conversion, because write stores the UTF-8 bytes.
  // The copy must happen before CredFree releases the buffer.
  std::string secret(reinterpret_cast<const char*>(found->CredentialBlob),
                     found->CredentialBlobSize);
  CredFree(found);
  return {.secret = std::move(secret), .answered = true};
}

std::optional<Error> CredentialManagerStore::write(const CredentialKey& key,
                                                   std::string_view secret) {
  const std::wstring target = wideFromUtf8(targetOf(key));
  std::wstring user = wideFromUtf8(key.login);
  // CredentialBlob takes a non-const pointer, so a mutable copy is made. It is zeroed right after
  // the write, whether the write succeeded or failed.
  std::string blob(secret);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  const bool stored = CredWriteW(&credential, 0);
  SecureZeroMemory(blob.data(), blob.size());
  if (stored) return std::nullopt;
  const DWORD error = GetLastError();
  logFailure("запись", error);
  if (unreachable(error)) return Error{std::string(kCredentialStoreUnavailable)};
  return Error{"хранилище паролей отказалось сохранить пароль"};
}

std::optional<Error> CredentialManagerStore::remove(const CredentialKey& key) {
  if (CredDeleteW(wideFromUtf8(targetOf(key)).c_str(), CRED_TYPE_GENERIC, 0)) return std::nullopt;
  const DWORD error = GetLastError();
  // Nothing to remove, or a store that cannot be reached and so holds nothing.
  if (error == ERROR_NOT_FOUND || unreachable(error)) return std::nullopt;
  logFailure("удаление", error);
  return Error{"хранилище паролей отказалось удалить пароль"};
}

std::optional<std::vector<std::string>> CredentialManagerStore::roomsOf(std::string_view login) {
  const std::string roomsPrefix = prefix_ + escaped(login) + "/";
  DWORD count = 0;
  PCREDENTIALW* found = nullptr;
  // The trailing '*' is the enumeration wildcard. Because '*' is escaped in logins, no login can
  // widen the match.
  if (!CredEnumerateW(wideFromUtf8(roomsPrefix + "*").c_str(), 0, &count, &found)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return std::vector<std::string>{};
    logFailure("поиск", error);
    return std::nullopt;
  }
  std::vector<std::string> rooms;
  for (DWORD i = 0; i < count; ++i) {
    const std::string target = utf8FromWide(found[i]->TargetName);
    // Only generic credentials that really start with the prefix are kept. What follows the prefix
    // is the escaped room name.
    if (found[i]->Type == CRED_TYPE_GENERIC && target.starts_with(roomsPrefix)) {
      rooms.push_back(unescaped(std::string_view(target).substr(roomsPrefix.size())));
    }
  }
  CredFree(found);
  return rooms;
}

// This store, with the default prefix, serves as the system credential store on Windows.
std::shared_ptr<CredentialStore> systemCredentialStore() {
  return std::make_shared<CredentialManagerStore>();
}

}  // namespace plumo::store

/*
 * Fills the settings fields from the first stored login's profile; hasProfile tells whether any
 * login is stored, and a profile that fails to load leaves fields and profile as they were.
 */
#include "app/model.hpp"

namespace plumo {

void Model::loadFirstProfile() {
  const std::vector<std::string> logins = services_.profiles->ListProfiles();
  hasProfile = !logins.empty();
  if (!hasProfile) return;
  std::optional<store::LocalProfile> loaded = services_.profiles->loadProfile(logins.front());
  if (!loaded) return;
  fields = {loaded->Login, loaded->DisplayName, loaded->Email, loaded->Server,
            loaded->PasswordPlain};
  profile = std::move(loaded);
}

}  // namespace plumo

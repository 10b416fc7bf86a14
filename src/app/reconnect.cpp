#include "app/model.hpp"

namespace plumo {

Cmd Model::onReconnectTick() {
  // A tick that arrives after the countdown was stopped ends it: no further tick is armed.
  if (!reconnecting) return Cmd();
  return Cmd();
}

}  // namespace plumo

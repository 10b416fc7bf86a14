#include "app/model.hpp"

namespace plumo {

Cmd Model::handleServer(const protocol::Message&) {
  return Cmd();
}

}  // namespace plumo

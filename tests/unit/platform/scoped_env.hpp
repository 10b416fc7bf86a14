/*
 * Sets or removes one environment variable for the lifetime of an object, then puts back the
 * previous value or the previous absence.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace plumo::platform::testing {

// Sets (or, with nullopt, removes) an environment variable and restores it afterwards.
class ScopedEnv {
 public:
  // saved_ stays nullopt when the variable was absent, so the destructor removes it again instead
  // of setting it to an empty string.
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(saved_); }
  // Copying is deleted because two copies would each restore the variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace plumo::platform::testing

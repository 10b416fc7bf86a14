/*
 * Forwards each ProgramSession call to a System chosen at compile time: the Windows console one
 * under _WIN32, the POSIX terminal one elsewhere. System is held through a unique_ptr, so
 * program_session.hpp does not need either platform header.
 */
#include "tui/program_session.hpp"

#ifdef _WIN32
#include "tui/program_session_system_windows.hpp"
#else
#include "tui/program_session_system_posix.hpp"
#endif

namespace plumo::tui {

ProgramSession::ProgramSession(const ProgramOptions& options)
    : system_(std::make_unique<System>(options)) {}

// Defined here, where System is complete, as unique_ptr's deleter needs.
ProgramSession::~ProgramSession() = default;

RuntimeResult ProgramSession::open() {
  return system_->open();
}

SessionInput ProgramSession::wait(const LoopWake& wake, std::optional<Clock::time_point> deadline) {
  return system_->wait(wake, deadline);
}

RuntimeResult ProgramSession::draw(std::string_view view) {
  return system_->draw(view);
}

void ProgramSession::setTitle(std::string_view title) {
  system_->setTitle(title);
}

void ProgramSession::ring() {
  system_->ring();
}

void ProgramSession::notify(std::string_view title, std::string_view body) {
  system_->notify(title, body);
}

void ProgramSession::close() {
  system_->close();
}

}  // namespace plumo::tui

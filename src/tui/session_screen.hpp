#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tui/program_session.hpp"
#include "tui/renderer.hpp"
#include "tui/terminal_alerts.hpp"

namespace plumo::tui {

// The screen side of a program session, the same on every system: frames drawn for the size
// last reported, the window title, the bell and notifications, all written through `Term`, the
// system's terminal (it writes bytes and tells its size). A write that fails here is left to
// the next frame's, which ends the loop.
template <class Term>
class SessionScreen {
 public:
  template <class... TermArgs>
  explicit SessionScreen(TermArgs&&... args) : terminal_(std::forward<TermArgs>(args)...) {}

  RuntimeResult draw(std::string_view view) {
    if (!open_) return std::nullopt;
    std::string bytes = renderer_.render(view);
    if (bytes.empty()) return std::nullopt;
    return terminal_.write(bytes);
  }

  // Sets the window title when it differs from the one set last.
  void setTitle(std::string_view title) {
    if (!open_ || title == title_) return;
    title_ = std::string(title);
    terminal_.write(windowTitleSequence(title_));
  }

  void ring() {
    if (open_) terminal_.write(bellSequence());
  }

  void notify(std::string_view title, std::string_view body) {
    if (open_) terminal_.write(notificationSequence(title, body));
  }

 protected:
  // The terminal has been entered: drawing starts, and the first wait reports the size.
  void opened() {
    open_ = true;
    size_ = terminal_.size();
    renderer_.resize(size_.width, size_.height);
    pending_.push_back(size_);
  }

  // True when the terminal was open and is to be given back now.
  bool closing() { return std::exchange(open_, false); }

  std::vector<TerminalEvent> takePending() { return std::exchange(pending_, {}); }

  // Reports the size when it changed (true) and has the next frame drawn from scratch.
  bool checkSize(SessionInput& in) {
    WindowSizeEvent now = terminal_.size();
    if (now == size_) return false;
    size_ = now;
    renderer_.resize(size_.width, size_.height);
    in.events.emplace_back(size_);
    return true;
  }

  // Reports the size whether or not it changed.
  void reportSize(SessionInput& in) {
    if (!checkSize(in)) in.events.emplace_back(size_);
  }

  // After the terminal was given back for a while: the title set last, and the whole frame
  // unless the size changed (a new size repaints once the application has drawn for it).
  RuntimeResult retake(SessionInput& in) {
    if (!title_.empty()) terminal_.write(windowTitleSequence(title_));
    if (checkSize(in)) return std::nullopt;
    return terminal_.write(renderer_.repaint());
  }

  Term terminal_;

 private:
  Renderer renderer_;
  WindowSizeEvent size_;
  std::string title_;
  std::vector<TerminalEvent> pending_;
  bool open_ = false;
};

}  // namespace plumo::tui

#include <algorithm>
#include <ctime>
#include <optional>

#include "app/chat/links.hpp"
#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "platform/local_time.hpp"
#include "text/case.hpp"
#include "text/width.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Older history is asked for this many messages at a time.
constexpr int64_t kHistoryPage = 50;

const tui::Style styleNewBelow = tui::Style().foreground(colAccent).bold();

// "↓ 1 новое", "↓ 3 новых", "↓ 21 новое".
std::string newBelowLabel(int64_t count) {
  const bool one = count % 10 == 1 && count % 100 != 11;
  return fmt::format(" ↓ {} {} ", count, one ? "новое" : "новых");
}

// The rounded box's bottom edge, `outerWidth` cells wide, with `label` near its left corner;
// nullopt where the label does not fit.
std::optional<std::string> bottomEdgeWithLabel(const std::string& label, int outerWidth) {
  const int labelWidth = tui::width(label);
  const int rest = outerWidth - 3 - labelWidth;  // "╰─", the label, then "─…╯"
  if (rest < 1) return std::nullopt;
  std::string tail;
  for (int i = 0; i < rest; ++i) tail += "─";
  const tui::Style edge = tui::Style().foreground(colDim);
  return edge.render("╰─") + styleNewBelow.render(label) + edge.render(tail + "╯");
}

std::string localHourMinute(WallClock::time_point t) {
  const std::tm local = platform::localTime(WallClock::to_time_t(t));
  return fmt::format("{:02}:{:02}", local.tm_hour, local.tm_min);
}

}  // namespace

void Model::addLine(std::string line, int64_t msgID) {
  messages.push_back(std::move(line));
  msgIDs.push_back(msgID);
  syncViewport();
  if (!msgViewport.atBottom()) ++unseenBelow;
}

void Model::addLineForceBottom(std::string line, int64_t msgID) {
  messages.push_back(std::move(line));
  msgIDs.push_back(msgID);
  unseenBelow = 0;
  syncViewportForceBottom();
}

// Only the entry's text changes; the reader keeps the entry on top, or the bottom.
void Model::replaceLine(std::size_t index, std::string line) {
  if (index >= messages.size()) return;
  messages[index] = std::move(line);
  syncViewport();
}

void Model::appendSystemLine(std::string_view text) {
  addLine(styleSystem.render("[" + localHourMinute(services_.now()) + "] " + std::string(text)), 0);
}

void Model::clearMessages() {
  messages.clear();
  msgIDs.clear();
  unseenBelow = 0;
  syncViewport();
}

void Model::syncViewport() {
  msgViewport.sync(messages);
}

void Model::syncViewportForceBottom() {
  msgViewport.gotoBottom();
}

std::string Model::renderHistoryLine(const protocol::Message& msg) const {
  const std::string body = linkify(revertEmoji(msg.Text));
  const std::string& author = msg.Display.empty() ? msg.From : msg.Display;
  const bool own = text::equalFold(msg.From, login);
  const std::string timePiece =
      styleMsgTime.render("[" + messageTime(msg.Time, services_.now()) + "]");
  const std::string namePiece = own ? styleMyName.render("вы") : styleOtherName.render(author);
  return fmt::format("{} {}: {}", timePiece, namePiece, body);
}

void Model::requestMoreHistory() {
  if (!Alive(conn) || currentRoom.empty() || msgIDs.empty()) return;
  historyLoading = true;
  sendIgnoringFailure(conn, historyRequest(currentRoom, msgIDs.front(), kHistoryPage));
}

// Older messages go in front; the lines the user was reading stay where they were.
void Model::mergeOlderHistory(const protocol::Message& msg) {
  historyLoading = false;
  hasMoreHistory = msg.HasMore;
  if (msg.Messages.empty()) return;
  std::vector<std::string> block;
  std::vector<int64_t> ids;
  block.reserve(msg.Messages.size());
  ids.reserve(msg.Messages.size());
  for (const protocol::Message& m : msg.Messages) {
    block.push_back(renderHistoryLine(m));
    ids.push_back(m.MsgID);
  }
  messages.insert(messages.begin(), std::make_move_iterator(block.begin()),
                  std::make_move_iterator(block.end()));
  msgIDs.insert(msgIDs.begin(), ids.begin(), ids.end());
  msgViewport.entriesAddedInFront(block.size());
  syncViewport();
}

std::string Model::viewMessages() const {
  const int w = msgViewport.width();
  // A long room name is shortened rather than wrapped: the title keeps to its one line (the
  // style's left padding takes a cell).
  const std::string title = stylePanelTitleFull.width(w).render(
      currentRoom.empty() ? "Чат" : text::fitWidth(currentRoom, w - 1));
  std::string rule;
  for (int i = 0; i < w; ++i) rule += "─";
  // Entries are wrapped two cells narrower than the pane; the line style's side padding
  // takes those two cells, so the body stays exactly as wide as the pane.
  const int lineWidth = msgViewport.wrapWidth();
  std::vector<std::string> rows = msgViewport.visibleLines(messages);
  rows.resize(static_cast<std::size_t>(std::max(msgViewport.height(), 0)));
  std::string visible;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) visible += '\n';
    const std::string row = tui::truncate(rows[i], lineWidth);
    visible += row + std::string(static_cast<std::size_t>(lineWidth - tui::width(row)), ' ');
  }
  const std::string body = styleMsgLine.width(w).render(visible);
  std::string pane = styleBorder.width(w)
                         .height(msgViewport.height() + 2)
                         .render(title + "\n" + styleHelp.render(rule) + "\n" + body);
  if (unseenBelow > 0 && !msgViewport.atBottom()) {
    if (auto edge = bottomEdgeWithLabel(newBelowLabel(unseenBelow), w + 2)) {
      pane.replace(pane.rfind('\n') + 1, std::string::npos, *edge);
    }
  }
  return pane;
}

}  // namespace plumo

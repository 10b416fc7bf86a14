#include <algorithm>
#include <ctime>

#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

std::string localHourMinute(WallClock::time_point t) {
  const std::time_t seconds = WallClock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:02}:{:02}", local.tm_hour, local.tm_min);
}

}  // namespace

void Model::addLine(std::string line, int64_t msgID) {
  messages.push_back(std::move(line));
  msgIDs.push_back(msgID);
  syncViewport();
}

void Model::addLineForceBottom(std::string line, int64_t msgID) {
  messages.push_back(std::move(line));
  msgIDs.push_back(msgID);
  syncViewportForceBottom();
}

// The viewport holds the old display lines of the entry, so its content is set again; the
// reader keeps the place they were reading, or the bottom if they were there.
void Model::replaceLine(std::size_t index, std::string line) {
  if (index >= messages.size()) return;
  messages[index] = std::move(line);
  const bool atBottom = msgViewport.atBottom();
  const int offset = msgViewport.yOffset();
  resyncViewport();
  syncedEntries_ = messages.size();
  lastSyncedEntry_ = messages.back();
  if (atBottom) {
    msgViewport.gotoBottom();
  } else {
    msgViewport.setYOffset(offset);
  }
}

void Model::appendSystemLine(std::string_view text) {
  addLine(styleSystem.render("[" + localHourMinute(services_.now()) + "] " + std::string(text)), 0);
}

void Model::clearMessages() {
  messages.clear();
  msgIDs.clear();
  syncViewport();
}

// The viewport holds the display lines of the first syncedEntries_ entries. Entries are only
// ever added at the end between two syncs (paging adds at the front through its own path), so
// normally only the new entries are split and appended. A shorter list, or a last synced
// entry that no longer reads the same (the list was emptied and refilled, or the reconnect
// countdown line was replaced in place), makes the whole content be set again.
void Model::syncViewport() {
  const bool atBottom = msgViewport.atBottom();
  const bool unchangedPrefix =
      syncedEntries_ <= messages.size() &&
      (syncedEntries_ == 0 || messages[syncedEntries_ - 1] == lastSyncedEntry_);
  if (!unchangedPrefix) {
    resyncViewport();
  } else {
    for (std::size_t i = syncedEntries_; i < messages.size(); ++i) {
      msgViewport.appendLines(messages[i]);
    }
  }
  syncedEntries_ = messages.size();
  lastSyncedEntry_ = messages.empty() ? std::string() : messages.back();
  if (atBottom) msgViewport.gotoBottom();
}

void Model::syncViewportForceBottom() {
  syncViewport();
  msgViewport.gotoBottom();
}

void Model::resyncViewport() {
  std::string content;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) content += '\n';
    content += messages[i];
  }
  msgViewport.setContent(content);
}

std::string Model::renderHistoryLine(const protocol::Message& msg) const {
  const std::string body = revertEmoji(msg.Text);
  const std::string& author = msg.Display.empty() ? msg.From : msg.Display;
  const bool own = text::equalFold(msg.From, login);
  const std::string timePiece = styleMsgTime.render("[" + shortTime(msg.Time) + "]");
  const std::string namePiece = own ? styleMyName.render("вы") : styleOtherName.render(author);
  return wrapText(fmt::format("{} {}: {}", timePiece, namePiece, body), msgViewport.width() - 2);
}

void Model::requestMoreHistory() {
  if (!Alive(conn) || currentRoom.empty() || msgIDs.empty()) return;
  historyLoading = true;
  protocol::Message request;
  request.Type = "history_request";
  request.Room = currentRoom;
  request.BeforeID = msgIDs.front();
  request.Limit = 50;
  Send(conn, request);
}

// Older messages go in front; the viewport shifts its offset by the lines added, so the
// lines the user was reading stay where they were.
void Model::mergeOlderHistory(const protocol::Message& msg) {
  historyLoading = false;
  hasMoreHistory = msg.HasMore;
  if (msg.Messages.empty()) return;
  std::vector<std::string> block;
  std::vector<int64_t> ids;
  block.reserve(msg.Messages.size());
  ids.reserve(msg.Messages.size());
  std::string joined;
  for (const protocol::Message& m : msg.Messages) {
    if (!block.empty()) joined += '\n';
    block.push_back(renderHistoryLine(m));
    ids.push_back(m.MsgID);
    joined += block.back();
  }
  if (syncedEntries_ == messages.size()) {
    msgViewport.prependLines(joined);
    syncedEntries_ += block.size();
  }
  messages.insert(messages.begin(), std::make_move_iterator(block.begin()),
                  std::make_move_iterator(block.end()));
  msgIDs.insert(msgIDs.begin(), ids.begin(), ids.end());
  if (syncedEntries_ != messages.size()) {
    const int before = msgViewport.totalLineCount();
    const int offset = msgViewport.yOffset();
    resyncViewport();
    syncedEntries_ = messages.size();
    lastSyncedEntry_ = messages.back();
    msgViewport.setYOffset(offset + msgViewport.totalLineCount() - before);
  }
}

std::string Model::viewMessages() const {
  const int w = msgViewport.width();
  const std::string title =
      stylePanelTitleFull.width(w).render(currentRoom.empty() ? "Чат" : currentRoom);
  std::string rule;
  for (int i = 0; i < w; ++i) rule += "─";
  // Entries are wrapped two cells narrower than the pane; the line style's side padding
  // takes those two cells, so the body stays exactly as wide as the pane.
  const std::string view = msgViewport.view();
  std::string visible;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = view.find('\n', start);
    visible += tui::truncate(std::string_view(view).substr(start, end - start), std::max(w - 2, 1));
    if (end == std::string::npos) break;
    visible += '\n';
    start = end + 1;
  }
  const std::string body = styleMsgLine.width(w).render(visible);
  return styleBorder.width(w)
      .height(msgViewport.height() + 2)
      .render(title + "\n" + styleHelp.render(rule) + "\n" + body);
}

}  // namespace plumo

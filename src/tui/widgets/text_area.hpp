#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tui/cmd.hpp"
#include "tui/key.hpp"
#include "tui/style.hpp"
#include "tui/widgets/soft_wrap.hpp"

namespace plumo::tui {

// How a text area draws itself in one focus state. An empty Style leaves its part plain.
struct TextAreaStyles {
  Style base;         // the whole block
  Style cursorLine;   // the line holding the cursor; when empty, drawn like the text
  Style endOfBuffer;  // rows past the last line
  Style placeholder;
  Style prompt;
  Style text;  // every other line of text

  bool operator==(const TextAreaStyles&) const = default;
};

// The cursor-blink timer event of one text area. `tag` tells the current timer from
// earlier ones, so a restarted blink makes older timers harmless.
struct TextAreaBlink {
  int id = 0;
  int tag = 0;

  bool operator==(const TextAreaBlink&) const = default;
};

// A request to deliver `event` back to blinkTick() after `delay`. The widget knows nothing
// of the application's event type: the application wraps the request in its own timer.
struct BlinkRequest {
  Clock::duration delay;
  TextAreaBlink event;
};

// A multi-line text editor for a few hundred characters: soft-wrapped to its width,
// scrolled inside its height so the cursor stays visible, with a blinking cursor.
//
// Lengths and the character limit count code points, a line break counting as one; the
// cursor moves by grapheme cluster; widths are terminal cells. Every row is drawn as the
// prompt followed by text filled to the width; while the value is empty the placeholder is
// shown instead, with the cursor on its first cell.
//
// Keys (update): left/ctrl+b, right/ctrl+f; up/ctrl+p, down/ctrl+n (by wrapped row, keeping
// the column); home/ctrl+a, end/ctrl+e (line start and end); ctrl+home/alt+<,
// ctrl+end/alt+> (start and end of the text); alt+left/alt+b/ctrl+left and
// alt+right/alt+f/ctrl+right (word moves); backspace/ctrl+h, delete/ctrl+d;
// alt+backspace/ctrl+w and alt+delete/alt+d (delete a word); ctrl+k, ctrl+u (delete to the
// line end or start); enter (line break); typed characters and bracketed pastes. Clipboard
// keys are the application's: it reads the clipboard and calls insertString().
class TextArea {
 public:
  static constexpr Clock::duration kBlinkPeriod = std::chrono::milliseconds(530);

  // Each text area gets its own blink id. Defaults: prompt "┃ ", no limit, 40 x 6, blurred.
  TextArea();

  void setPlaceholder(std::string text) { placeholder_ = std::move(text); }
  const std::string& placeholder() const { return placeholder_; }

  // 0 means no limit. Text already held is kept.
  void setCharLimit(int codePoints) { charLimit_ = codePoints; }
  int charLimit() const { return charLimit_; }

  // The whole width, prompt included; the text gets at least one cell.
  void setWidth(int cells);
  int width() const { return width_; }
  void setHeight(int rows);
  int height() const { return height_; }

  void setPrompt(std::string prompt);
  const std::string& prompt() const { return prompt_; }

  void setStyles(const TextAreaStyles& focused, const TextAreaStyles& blurred);
  const TextAreaStyles& focusedStyles() const { return focusedStyles_; }
  const TextAreaStyles& blurredStyles() const { return blurredStyles_; }

  // Focusing shows the cursor and starts its blinking; a blurred area ignores keys and
  // blink events and draws no cursor.
  std::optional<BlinkRequest> focus();
  void blur();
  bool focused() const { return focused_; }

  int id() const { return id_; }
  // Shows the cursor and starts a new blink phase (nothing while blurred).
  std::optional<BlinkRequest> startBlink();
  // Toggles the cursor and asks for the next tick; events of other areas and of earlier
  // phases are ignored.
  std::optional<BlinkRequest> blinkTick(const TextAreaBlink& event);
  // The cursor is drawn now (focused and in the visible phase).
  bool cursorShown() const { return focused_ && cursorOn_; }

  // Handles one key while focused; a key restarts the blink phase.
  std::optional<BlinkRequest> update(const KeyEvent& key);

  std::string value() const;
  // Replaces the value as if typed (within the limit); the cursor ends after it.
  void setValue(std::string_view text);
  // Empties the value; the cursor goes to the start.
  void reset();
  // Inserts at the cursor as if typed: NUL and control characters dropped, "\r\n" and "\r"
  // as line breaks, a tab as four blanks, cut to the room left under the limit.
  void insertString(std::string_view text);

  int length() const;  // code points, line breaks included
  int lineCount() const { return static_cast<int>(lines_.size()); }
  int cursorRow() const { return row_; }  // line index
  int cursorColumn() const;               // code points before the cursor in its line

  // Exactly height() rows joined by "\n", each width() cells wide.
  std::string view() const;

 private:
  using Action = void (TextArea::*)();

  static Action actionFor(std::string_view keyName);

  void moveLeft();
  void moveRight();
  void moveUp() { moveVertically(-1); }
  void moveDown() { moveVertically(1); }
  void moveVertically(int direction);
  void moveLineStart();
  void moveLineEnd();
  void moveTextStart();
  void moveTextEnd();
  void moveWordLeft();
  void moveWordRight();
  void deleteBack();
  void deleteForward();
  void deleteWordBack();
  void deleteWordForward();
  void deleteToLineEnd();
  void deleteToLineStart();
  void insertLineBreak() { insertString("\n"); }

  void insertClean(std::string_view text);
  void snapCursor();
  void keepCursorVisible();

  int textWidth() const;
  std::vector<WrapSegment> wrap(const std::string& line) const;
  std::size_t segmentOfCursor(const std::vector<WrapSegment>& rows) const;
  int displayRowCount() const;
  int cursorDisplayRow() const;

  std::string drawRow(const std::string& line, const WrapSegment& segment, bool withCursor,
                      const Style& textStyle) const;
  std::string drawCursor(std::string_view cluster, const Style& hiddenStyle) const;
  std::string drawPlaceholder(const TextAreaStyles& styles) const;
  std::string drawPrompt(const TextAreaStyles& styles) const;
  std::string drawEmptyRow(const TextAreaStyles& styles) const;

  const TextAreaStyles& styles() const { return focused_ ? focusedStyles_ : blurredStyles_; }

  std::string placeholder_;
  std::string prompt_ = "┃ ";
  int charLimit_ = 0;
  int width_ = 40;
  int height_ = 6;
  TextAreaStyles focusedStyles_, blurredStyles_;

  std::vector<std::string> lines_{std::string()};
  int row_ = 0;
  std::size_t col_ = 0;          // byte offset in lines_[row_], at a cluster boundary
  std::optional<int> goalCell_;  // column kept by vertical moves
  int scrollRow_ = 0;            // first display row shown

  int id_;
  int blinkTag_ = 0;
  bool focused_ = false;
  bool cursorOn_ = true;
};

}  // namespace plumo::tui

#pragma once
// The web console's page buffer and the parts its pages share: the refresh
// line, the banner, the footer, and the escaping of what comes from the
// database or from a request.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One page, built line by line. Each request builds its own. A text kept
// between requests goes in shared, not copied (AddShared), and the server
// sends the page as its pieces (TakePieces), so it is never copied either.
class TWebPage {
 public:
  using Piece = std::shared_ptr<const std::string>;

  void Add(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
  }
  // Lines already ending with CR LF, as a whole.
  void AddLines(std::string_view lines) { text_.append(lines); }
  // The same for lines kept elsewhere: the page holds on to them as they
  // stand.
  void AddShared(Piece lines);
  void Clear() {
    pieces_.clear();
    text_.clear();
  }
  bool Empty() const { return pieces_.empty() && text_.empty(); }
  // The lines, each followed by CR LF, as one text.
  std::string Text() const;
  // The page as pieces that, one after another, make Text(); the page is
  // empty afterwards.
  std::vector<Piece> TakePieces();

 private:
  std::vector<Piece> pieces_;  // what came before text_
  std::string text_;
};

// Text for the page: "&", "<", ">", '"' and "'" become character references,
// everything else stays.
std::string htmlEscape(std::string_view text);

// Text for a link's query: every byte but letters, digits and "-._~" becomes
// "%XX" (upper-case hexadecimal), which the server decodes back.
std::string urlEncode(std::string_view text);

// A table cell of the detail pages: the text, already escaped where it must
// be, in the Arial face.
std::string arialCell(const std::string& text);

// A system key ("DOMAIN\\SERVER") split at its first two backslashes: the
// domain before them, and the server name from them to the end ("\\SERVER").
// A key without them is all server name, with an empty domain.
std::pair<std::string, std::string> splitSystemKey(std::string_view key);

namespace web_parts {

// The refresh meta line, when the preferences ask the browser to reload.
void addRefresh(TWebPage& page);
// The banner: the logo, the product picture and the title. forwardSlashes
// writes the two picture paths with "/" (the control page) instead of "\".
// A "\n" in the title goes on in a new line of the page source.
void addBanner(TWebPage& page, std::string_view title, bool forwardSlashes = false);
// The centred footer: "Control Panel", a bar, and "Monitoring Status" (to
// "overview") or, when compact, "Monitoring Status (Compact)" (to
// "overviewsmall").
void addFooter(TWebPage& page, bool toCompact);
// A blank paragraph.
void addBlank(TWebPage& page);
// <img> of one of the pictures under images/.
std::string picture(std::string_view name, int size = 32);

}  // namespace web_parts

// What a dismissal or a maintenance switch does beyond its table: the
// console, the tray icon and the status overview follow. Any thread.
namespace web_effects {

// The console's alert details (label19, label20, Label12, Memo1) back to
// "-", and their panels (Panel13, Panel14) to the window colour.
void resetConsoleAlertPanel();
// Rebuilds both system views of the console, on the main thread (not
// waited for: the page does not show them).
void refreshConsoleViews();
// The engine's tray icon from the open alerts and the monitoring state.
void refreshTrayIcon();
// Rebuilds the status overview ("OverView").
void updateWeb();

}  // namespace web_effects

}  // namespace engine

// The parts the web console's pages share, and the escaping that keeps text
// from the database and from requests from turning into markup or into
// other links.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "engine/update_web.h"
#include "engine/web/web_console_form.h"
#include "engine/web/web_pages.h"
#include "platform/vcl/main_thread.h"

namespace engine {

// Keeps the page in order: own text gathered so far is closed off as a piece of its own before the
// shared one is appended. The shared text is held by pointer and not copied. A null or empty piece
// changes nothing.
void TWebPage::AddShared(Piece lines) {
  if (!lines || lines->empty()) return;
  if (!text_.empty()) {
    pieces_.push_back(std::make_shared<const std::string>(std::move(text_)));
    // A string that was moved from has an unspecified value, so it is cleared before more text is
    // added.
    text_.clear();
  }
  pieces_.push_back(std::move(lines));
}

// Adds up the sizes first so that the joined text needs one allocation. The text still in text_
// comes last because it was added after every piece.
std::string TWebPage::Text() const {
  size_t size = text_.size();
  for (const Piece& piece : pieces_) size += piece->size();
  std::string text;
  text.reserve(size);
  for (const Piece& piece : pieces_) text += *piece;
  return text += text_;
}

// Hands over the pieces and leaves the page empty; the swap moves the list out without touching
// the reference counts of shared texts.
std::vector<TWebPage::Piece> TWebPage::TakePieces() {
  if (!text_.empty()) pieces_.push_back(std::make_shared<const std::string>(std::move(text_)));
  text_.clear();
  std::vector<Piece> pieces;
  pieces.swap(pieces_);
  return pieces;
}

// Each character is looked at once, so an ampersand written by a replacement is not escaped again:
// a<b becomes a&lt;b. Text that is escaped already would be escaped twice. Both kinds of quote are
// covered, so the result also fits inside a quoted attribute.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The text goes in as it stands, so a caller with a value from a table or request must pass it
// through htmlEscape first.
std::string arialCell(const std::string& text) {
  return "<td><font face=\"Arial\">" + text + "</font></td>";
}

std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A plain char may be negative for bytes above 127, and its shifted value would then index
    // outside kHex.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out.push_back(c);
    } else {
      // Works byte by byte: a backslash, 0x5C, gives "%5C", and a space gives "%20", not a plus
      // sign.
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

// The server part keeps its two leading backslashes, so domain + server gives the key again:
// DOM\\SRV splits into DOM and \\SRV. A key without a double backslash is all server, with an
// empty domain.
std::pair<std::string, std::string> splitSystemKey(std::string_view key) {
  const size_t at = key.find("\\\\");
  if (at == std::string_view::npos) return {std::string(), std::string(key)};
  return {std::string(key.substr(0, at)), std::string(key.substr(at))};
}

namespace web_parts {

void addRefresh(TWebPage& page) {
  const TWebSettings settings = readWebSettings();
  // The settings are read anew for each page, so a change shows on the next request.
  if (!settings.AutoRefresh) return;
  page.Add("<meta http-equiv=\"refresh\" content=\"" + htmlEscape(settings.RefreshSeconds) + "\">");
}

void addBanner(TWebPage& page, std::string_view title, bool forwardSlashes) {
  const char* sep = forwardSlashes ? "/" : "\\";
  page.Add("<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
  page.Add("<tr>");
  page.Add(std::string("<td width=\"71\"><img border=\"0\" src=\"images") + sep +
           "ombrelec.gif\" width=\"71\" height=\"67\"></td>");
  page.Add(std::string("<td><img border=\"0\" src=\"images") + sep +
           "about.gif\" width=\"299\" height=\"43\"></td>");
  std::string cell = "<td align=\"right\"><font face=\"Arial\" size=\"4\">";
  // Only the first line break splits the title, and the break itself is dropped. The title is not
  // escaped, so it has to be fixed text or escaped by the caller.
  const size_t lineBreak = title.find('\n');
  if (lineBreak == std::string_view::npos) {
    page.Add(cell + std::string(title) + "</font></td>");
  } else {
    page.Add(cell + std::string(title.substr(0, lineBreak)));
    page.Add(std::string(title.substr(lineBreak + 1)) + "</font></td>");
  }
  page.Add("</tr>");
  page.Add("</table>");
}

void addFooter(TWebPage& page, bool toCompact) {
  page.Add("<p align=\"center\"><font face=\"Arial\" size=\"2\"><a href=\"control\">Control ");
  page.Add(std::string("Panel</a> | ") +
           (toCompact ? "<a href=\"overviewsmall\">Monitoring Status (Compact)</a>"
                      : "<a href=\"overview\">Monitoring Status</a>") +
           "</font></p>");
}

void addBlank(TWebPage& page) {
  page.Add("<p>&nbsp;</p>");
}

std::string picture(std::string_view name, int size) {
  const std::string s = std::to_string(size);
  return "<img border=\"0\" src=\"images/" + std::string(name) + "\" width=\"" + s +
         "\" height=\"" + s + "\">";
}

}  // namespace web_parts

namespace web_effects {

void resetConsoleAlertPanel() {
  console::TForm1* form = console::Form1;
  if (!form) return;
  form->label19->SetCaption("-");
  form->label20->SetCaption("-");
  form->Label12->SetCaption("-");
  form->Memo1->SetText("-");
  form->Panel13->SetColor(vcl::clWindow);
  form->Panel14->SetColor(vcl::clWindow);
}

void refreshConsoleViews() {
  vcl::RunOrPostToMainThread([] {
    // The form is tested inside the posted function, because it may be gone by the time the main
    // thread runs it.
    if (console::Form1) console::Form1->RefreshNetworkResurces();
  });
}

void refreshTrayIcon() {
  if (Engine) Engine->RefreshTrayIcon();
}

// Without the engine window the overview is rebuilt straight from the data module; with neither,
// nothing happens.
void updateWeb() {
  if (Engine)
    Engine->updateweb();
  else if (Form20)
    rebuildOverView(*Form20);
}

}  // namespace web_effects

}  // namespace engine

#pragma once
// Texts a system, a server or a user may hand the console that a careless
// window would draw as something else: markup, a picture, a formula, rich
// text, entities, control characters and bytes that are not UTF-8. Each
// comes with the characters a window shows for it: line breaks as blanks,
// other control characters but the tab as U+FFFD, and U+FFFD for each byte
// that starts no UTF-8 character.

#include <string>
#include <vector>

namespace testing_support {

struct HostileText {
  std::string text;
  std::string shown;
};

inline const std::vector<HostileText>& HostileTexts() {
  static const std::vector<HostileText> texts = {
      {"<b>bold</b> <I>it</I>", "<b>bold</b> <I>it</I>"},
      {"<img src=x>pic", "<img src=x>pic"},
      {"=1+1", "=1+1"},
      {"{\\rtf1 {\\b rich}}", "{\\rtf1 {\\b rich}}"},
      {"a&amp;b &lt;i&gt;", "a&amp;b &lt;i&gt;"},
      {"ctl\x07\x1b[31m\r\nend", "ctl\xEF\xBF\xBD\xEF\xBF\xBD[31m  end"},
      {"bad\xff\xfe utf8 \xc3", "bad\xEF\xBF\xBD\xEF\xBF\xBD utf8 \xEF\xBF\xBD"},
  };
  return texts;
}

}  // namespace testing_support

/*
 * Turns one command text into argument words, and words back into one text, with matching
 * backslash and quote rules in both directions. Splitting moves a single index through the text:
 * the program word is cut out under its own simpler rules, then blank skipping and argument
 * reading alternate until the text ends. Joining writes what that reader undoes, so a change to
 * the escaping on one side needs its counterpart on the other.
 */
#include "platform/runtime/command_line.h"

#include "platform/runtime/exceptions.h"

namespace rtl {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

void skipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && isBlank(text[i])) ++i;
}

std::string readArgument(std::string_view text, size_t& i) {
  std::string arg;
  bool quoted = false;
  for (;;) {
    size_t backslashes = 0;
    while (i < text.size() && text[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i < text.size() && text[i] == '"') {
      // Backslashes are halved because a quote follows. Three and a quote give one backslash and a
      // literal quote; two and a quote give one backslash, and the quote is then treated as
      // unescaped.
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
        ++i;
      } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    arg.append(backslashes, '\\');
    // A blank inside a group falls through to the append below; a group left open ends with the
    // text.
    if (i == text.size() || (!quoted && isBlank(text[i]))) return arg;
    arg += text[i++];
  }
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  skipBlanks(text, i);
  if (i == text.size()) return words;

  std::string program;
  if (text[i] == '"') {
    size_t close = text.find('"', i + 1);
    if (close == std::string_view::npos) close = text.size();
    program = text.substr(i + 1, close - i - 1);
    i = close < text.size() ? close + 1 : close;
  } else {
    size_t end = i;
    while (end < text.size() && !isBlank(text[end])) ++end;
    program = text.substr(i, end - i);
    i = end;
  }
  words.push_back(std::move(program));

  for (;;) {
    skipBlanks(text, i);
    if (i == text.size()) break;
    words.push_back(readArgument(text, i));
  }
  return words;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string& arg = args[n];
    if (n > 0) line += ' ';
    if (n == 0) {
      if (arg.find('"') != std::string::npos) {
        throw Exception("The program name " + arg + " cannot hold a double quote.");
      }
      if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) {
        line += '"' + arg + '"';
      } else {
        line += arg;
      }
      continue;
    }
    if (!arg.empty() && arg.find_first_of(" \t\n\v\r\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        // Held back until the next character is known: before a quote n backslashes become 2n+1,
        // before other characters they stay n.
        ++backslashes;
        continue;
      }
      if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
      } else {
        line.append(backslashes, '\\');
      }
      backslashes = 0;
      line += c;
    }
    // Backslashes before the closing quote would escape it.
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace rtl

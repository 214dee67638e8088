// vantorel-winhost [--model FILE] [--as USER PASSWORD] COMMAND
// Exit status 0, or 2 with "error CODE: TEXT" on standard error.
#include <cstdlib>
#include <iostream>

#include "apps/winhost/winhost_commands.h"
#include "platform/runtime/log.h"
#include "platform/winapi/error_text.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  winhost::Credentials as;
  std::size_t i = 0;
  // Options count only in front of the command. An unknown one, or one short of its values, ends
  // the loop and is passed on as the command word.
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (args[i] == "--model" && i + 1 < args.size()) {
      // The model file is handed on through the environment, so it must be set before runCommand.
      setenv("VANTOREL_WINHOST", args[i + 1].c_str(), 1);
      i += 2;
    } else if (args[i] == "--as" && i + 2 < args.size()) {
      as = winhost::Credentials{true, args[i + 1], args[i + 2]};
      i += 3;
    } else if (args[i] == "--help") {
      std::cout << winhost::usage();
      return 0;
    } else {
      break;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<long>(i));
  winapi::DWORD rc = winhost::runCommand(args, as, std::cout);
  // Puts the command's output ahead of the error text when both go to the same terminal.
  std::cout.flush();
  if (rc == 0) return 0;
  std::string text = winapi::systemErrorText(rc);
  std::cerr << "error " << rc << ": " << (text.empty() ? "Unknown error" : text) << "\n";
  if (rc == winapi::ERROR_INVALID_PARAMETER) std::cerr << winhost::usage();
  return 2;
}

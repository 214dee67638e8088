#pragma once
// Whether a message that reached the mail server peer (as its check parses
// it, tests/peers/smtp_server.h) carries what every mail this program
// sends must carry: a Date the standard reads, of a moment while it was
// sent, in the local zone of that moment, and a Message-ID "<...@host>"
// with this computer's name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// from and to bracket the send (whole seconds, as the header has them).
inline ::testing::AssertionResult stampedWhileSent(const nlohmann::json& parsed, std::time_t from,
                                                   std::time_t to) {
  const nlohmann::json& headers = parsed["headers"];
  const nlohmann::json& date = parsed["date"];
  if (!headers.contains("Date") || date.is_null() || date["epoch"].is_null())
    return ::testing::AssertionFailure()
           << "no Date with a zone the standard reads: " << headers.dump();
  const auto when = static_cast<std::time_t>(date["epoch"].get<double>());
  if (when < from || when > to)
    return ::testing::AssertionFailure() << "Date " << headers["Date"] << " is " << when
                                         << ", not within the send " << from << " to " << to;
  std::tm local{};
  localtime_r(&when, &local);
  if (date["offset"].get<long>() != local.tm_gmtoff / 60)
    return ::testing::AssertionFailure() << "Date " << headers["Date"] << " is not in the local zone ("
                                         << local.tm_gmtoff / 60 << " minutes east of UTC)";
  if (!headers.contains("Message-ID"))
    return ::testing::AssertionFailure() << "no Message-ID: " << headers.dump();
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string id = headers["Message-ID"];
  // A name of letters, digits, "-" and dots stands as it is.
  const std::string right = std::regex_match(host, std::regex("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*"))
                                ? std::regex_replace(host, std::regex("\\."), "\\.")
                                : "[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*";
  const std::string atext = "[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+";
  if (!std::regex_match(id, std::regex("<" + atext + "(\\." + atext + ")*@" + right + ">")))
    return ::testing::AssertionFailure() << "Message-ID " << id << " is not <...@" << host << ">";
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support

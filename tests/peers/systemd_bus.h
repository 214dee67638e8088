/*
 * Construction runs in a fixed order: the bus daemon, its socket, the environment variable, then
 * the mock that connects to the bus. Units appear only after addUnits, which runs a script against
 * the same address. The variable belongs to the whole process, so overlapping objects must be
 * destroyed in reverse order of creation to restore it properly.
 */
#pragma once
// A private D-Bus daemon standing in for the system bus, with
// python-dbusmock's systemd template on it (tests/peers/systemd_mock.py adds
// ListUnits and the units). This process's DBUS_SYSTEM_BUS_ADDRESS points
// at it while the object lives.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/peer_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace peers {

class SystemdBus {
 public:
  // addUnits joins the four fields with '|' and escapes nothing, so no field may contain that
  // character.
  struct Unit {
    std::string name, description, activeState, unitFileState;
  };

  SystemdBus() {
    std::string socket = dir_.str() + "/bus";
    address_ = "unix:path=" + socket;
    daemon_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                 "--address=" + address_},
        dir_.str() + "/daemon.log");
    struct stat st {};
    // Waits up to about 5 s (500 x 10 ms) for the socket file, since the mock needs a bus to
    // connect to. A throw below leaves the environment untouched.
    for (int i = 0; i < 500 && stat(socket.c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stat(socket.c_str(), &st) != 0) throw std::runtime_error("dbus-daemon did not start");
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (old) oldAddress_ = old;
    // Tells an unset variable from one set to an empty string, so the destructor can restore
    // either.
    hadAddress_ = old != nullptr;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    mock_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--template", "systemd"},
        dir_.str() + "/mock.log",
        std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + address_});
  }
  ~SystemdBus() {
    // The mock stops first, while its bus is still running.
    mock_.reset();
    daemon_.reset();
    if (hadAddress_)
      setenv("DBUS_SYSTEM_BUS_ADDRESS", oldAddress_.c_str(), 1);
    else
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  SystemdBus(const SystemdBus&) = delete;
  SystemdBus& operator=(const SystemdBus&) = delete;

  // Adds ListUnits and the units, waiting for the mock to be on the bus.
  void addUnits(const std::vector<Unit>& units) {
    std::vector<std::string> words{"/usr/bin/python3",
                                   (testing_support::sourceRoot() / "tests/peers/systemd_mock.py").string(),
                                   address_};
    for (const Unit& u : units)
      words.push_back(u.name + "|" + u.description + "|" + u.activeState + "|" + u.unitFileState);
    // A failed run counts as the mock not being ready yet, so it is repeated up to 100 times, 50
    // ms apart; the mock's output explains a final failure.
    for (int i = 0; i < 100; ++i) {
      auto run = testing_support::runProgram(words, testing_support::environmentWithout({}),
                                             std::chrono::seconds(20));
      if (run.status == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the systemd mock did not start: " + mock_->output());
  }

  const std::string& address() const { return address_; }

 private:
  // Holds the socket and both logs, so it is declared first and destroyed last.
  testing_support::TempDir dir_;
  std::string address_;
  std::string oldAddress_;
  bool hadAddress_ = false;
  std::unique_ptr<testing_support::PeerProcess> daemon_;
  std::unique_ptr<testing_support::PeerProcess> mock_;
};

}  // namespace peers

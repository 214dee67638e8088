#pragma once
// The start-up and shut-down of the cipher and string-format library that
// both programs carry. Nothing else in the system calls the library; its
// start-up work runs once per program start, its shut-down in reverse at
// the end:
//   1. the collation table of the user's locale;
//   2. the six string formats, in the order of string_formats.h;
//   3. TCipher_AES in the cipher list;
//   4. the table engine's three lists and its file-system manager, empty.
// (The original's byte-swap choice and module-unload handlers have nothing
// to do on this platform.)

#include <memory>
#include <vector>

#include "kits/collation.h"

namespace kits {

// The table engine's manager of file systems: a list, empty.
struct TPFSManager {
  std::vector<void*> Items;
};

struct TTableEngineLists {
  std::vector<void*> Sessions, Databases, Tables;
  TPFSManager Manager;
};

// One per program, made in main() before the forms and destroyed after
// them.
class TLibraryUnits {
 public:
  TLibraryUnits();
  ~TLibraryUnits();
  TLibraryUnits(const TLibraryUnits&) = delete;
  TLibraryUnits& operator=(const TLibraryUnits&) = delete;

  const TCollationTable& Collation() const { return *collation_; }
  const TTableEngineLists& TableEngine() const { return *tableEngine_; }

 private:
  std::unique_ptr<TCollationTable> collation_;
  std::unique_ptr<TTableEngineLists> tableEngine_;
};

}  // namespace kits

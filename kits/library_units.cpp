/*
 * Fills the library's global registrations in the constructor and takes them back in reverse order
 * in the destructor, so they hold as long as the object lives.
 */
#include "kits/library_units.h"

#include "kits/cipher.h"
#include "kits/string_formats.h"

namespace kits {

TLibraryUnits::TLibraryUnits() {
  collation_ = std::make_unique<TCollationTable>(BuildCollationTable(UserCollationLocale()));
  SetCurrentCollation(collation_.get());
  for (const TStringFormatClass* format :
       {&TTextCoding(), &TTextCoding_HEX(), &TTextCoding_HEXL(), &TTextCoding_MIME64(),
        &TTextCoding_UU(), &TTextCoding_XX()})
    RegisterStringFormat(*format);
  RegisterCipher({"TCipher_AES", [] { return std::make_unique<TCipher_AES>(); }});
  tableEngine_ = std::make_unique<TTableEngineLists>();
}

TLibraryUnits::~TLibraryUnits() {
  tableEngine_.reset();
  UnregisterCiphers();
  UnregisterStringFormats();
  // The global pointer is cleared before the table it points to is freed.
  SetCurrentCollation(nullptr);
  collation_.reset();
}

}  // namespace kits

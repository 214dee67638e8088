#pragma once
// The cipher framework of the cipher library: a chainable coding step
// (TProtection), block ciphers in eight modes (TCipher) and AES on
// libcrypto's block (TCipher_AES), with the list that names each cipher
// class. Start-up registers TCipher_AES (library_units.h).
//
// Modes, for block size B, the feedback register F starting as the initial
// vector (or the encrypted zero block):
//   cmECB  each block alone; a last partial block is encrypted inside the
//          work buffer (zero-filled) and its first bytes copied out, so it
//          does not decode again;
//   cmCBC  C = E(P xor F), F = C;
//   cmCTS  C = E(P xor F), F = C xor F;
//   cmCFB, cmOFB  byte by byte: the byte is XORed with the first byte of
//          E(F), and F shifts by one byte taking in the ciphertext (CFB) or
//          keystream (OFB) byte;
//   cmCTSMAC, cmCBCMAC, cmCFBMAC  the feedback of CTS, CBC, CFB without
//          output: F is the MAC.
// In CBC and CTS a last partial block is XORed with E(F).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/exceptions.h"

namespace kits {

class ECipherException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class EProtection : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// A coding step that may hand its output on to another one. Encoding runs
// this step, then the chained one; decoding the chained one first.
class TProtection {
 public:
  virtual ~TProtection() = default;
  TProtection* Protection() const { return protection_; }
  // Raises EProtection "Circular Protection detected, Protection Object is
  // invalid." when the chain would come back to this step.
  void SetProtection(TProtection* protection);
  void EncodeBuffer(const void* source, void* dest, size_t size);
  void DecodeBuffer(const void* source, void* dest, size_t size);
  std::string EncodeString(std::string_view bytes);
  std::string DecodeString(std::string_view bytes);

 protected:
  virtual void CodeEncode(const uint8_t* source, uint8_t* dest, size_t size) = 0;
  virtual void CodeDecode(const uint8_t* source, uint8_t* dest, size_t size) = 0;

 private:
  TProtection* protection_ = nullptr;
};

enum class TCipherMode { cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC };

class TCipher : public TProtection {
 public:
  ~TCipher() override;
  virtual std::string ClassName() const = 0;
  virtual size_t BlockSize() const = 0;
  virtual size_t KeySize() const = 0;

  TCipherMode Mode = TCipherMode::cmCTS;
  // A key longer than KeySize is cut, or refused while CheckCipherKeySize is
  // on (ECipherException "Length from Encryptionkey is invalid.\r\nKeysize
  // for <class> must be to 0-<KeySize> bytes"). No vector: the encrypted
  // zero block; a short one is zero-filled.
  void Init(std::span<const uint8_t> key, std::span<const uint8_t> vector = {});
  void Init(std::string_view key, std::string_view vector = {});
  // The feedback back to the vector, for the next message.
  void Done();
  // Wipes the key, the vector and the feedback (three overwrites, the last
  // with OPENSSL_cleanse); the cipher is uninitialised again.
  void Protect();
  bool Initialized() const { return initialized_; }
  // The feedback register: the MAC after the MAC modes.
  std::vector<uint8_t> Feedback() const { return feedback_; }
  std::vector<uint8_t> Vector() const { return vector_; }

  // Off unless a program switches it on.
  static bool CheckCipherKeySize;

 protected:
  void CodeEncode(const uint8_t* source, uint8_t* dest, size_t size) override;
  void CodeDecode(const uint8_t* source, uint8_t* dest, size_t size) override;
  // The block cipher itself, on one block.
  virtual void EncodeBlock(const uint8_t* in, uint8_t* out) = 0;
  virtual void DecodeBlock(const uint8_t* in, uint8_t* out) = 0;
  virtual void InitKeySchedule(std::span<const uint8_t> key) = 0;
  virtual void WipeKeySchedule() = 0;

 private:
  void checkInitialized() const;
  void encodeCBC(const uint8_t* s, uint8_t* d, size_t n, bool cts, bool mac);
  void decodeCBC(const uint8_t* s, uint8_t* d, size_t n, bool cts, bool mac);
  void byteFeedback(const uint8_t* s, uint8_t* d, size_t n, bool decode, bool ofb, bool mac);
  void lastPartial(const uint8_t* s, uint8_t* d, size_t n, bool mac);

  bool initialized_ = false;
  std::vector<uint8_t> vector_, feedback_, buffer_;
};

// AES (FIPS-197): 16-byte blocks, keys up to 32 bytes, zero-padded to 16,
// 24 or 32 (10, 12 or 14 rounds), with separate encryption and decryption
// schedules.
class TCipher_AES : public TCipher {
 public:
  TCipher_AES();
  ~TCipher_AES() override;
  std::string ClassName() const override { return "TCipher_AES"; }
  size_t BlockSize() const override { return 16; }
  size_t KeySize() const override { return 32; }

 protected:
  void EncodeBlock(const uint8_t* in, uint8_t* out) override;
  void DecodeBlock(const uint8_t* in, uint8_t* out) override;
  void InitKeySchedule(std::span<const uint8_t> key) override;
  void WipeKeySchedule() override;

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
};

// The cipher list: each registered class by its short name (the class name
// without "T" and up to the "_": "AES").
struct TCipherClass {
  std::string ClassName;
  std::function<std::unique_ptr<TCipher>()> Create;
};
std::string ShortClassName(std::string_view className);
void RegisterCipher(const TCipherClass& cipher);
void UnregisterCiphers();
// nullptr when no class has that short name (letter case ignored).
const TCipherClass* FindCipher(std::string_view shortName);
std::vector<std::string> RegisteredCiphers();

}  // namespace kits

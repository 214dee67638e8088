/*
 * Encodes and decodes byte buffers through a chain of protections. TProtection links the stages,
 * TCipher splits a buffer into single block operations by Mode, and TCipher_AES does the blocks
 * with OpenSSL. Init must come before coding; feedback_ then carries the chaining modes from one
 * call to the next until Done sets it back to the start vector, and Protect wipes the state so
 * that Init is needed again. A separate list holds cipher classes to be found by short name.
 */
#include "kits/cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "platform/runtime/strings.h"

namespace kits {

// ---- TProtection ----

void TProtection::SetProtection(TProtection* protection) {
  // Walks the new chain before linking it: if this object were already in it, EncodeBuffer would
  // call itself without end. A null pointer passes and ends the chain here.
  for (TProtection* p = protection; p != nullptr; p = p->protection_)
    if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
  protection_ = protection;
}

void TProtection::EncodeBuffer(const void* source, void* dest, size_t size) {
  CodeEncode(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), size);
  if (protection_) protection_->EncodeBuffer(dest, dest, size);
}

// Undoes EncodeBuffer in reverse order: if A is followed by B, encoding runs A then B, so decoding
// lets B work first, from source into dest, and A then goes on within dest.
void TProtection::DecodeBuffer(const void* source, void* dest, size_t size) {
  const void* from = source;
  if (protection_) {
    protection_->DecodeBuffer(source, dest, size);
    from = dest;
  }
  CodeDecode(static_cast<const uint8_t*>(from), static_cast<uint8_t*>(dest), size);
}

std::string TProtection::EncodeString(std::string_view bytes) {
  std::string out(bytes);
  EncodeBuffer(out.data(), out.data(), out.size());
  return out;
}

std::string TProtection::DecodeString(std::string_view bytes) {
  std::string out(bytes);
  DecodeBuffer(out.data(), out.data(), out.size());
  return out;
}

// ---- TCipher ----

bool TCipher::CheckCipherKeySize = false;

namespace {

void wipe(std::vector<uint8_t>& data) {
  // Three passes; the last one the compiler may not leave out.
  std::fill(data.begin(), data.end(), uint8_t{0xFF});
  std::fill(data.begin(), data.end(), uint8_t{0x55});
  if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
}

void xorInto(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = a[i] ^ b[i];
}

}  // namespace

TCipher::~TCipher() {
  wipe(vector_);
  wipe(feedback_);
  wipe(buffer_);
}

void TCipher::Init(std::span<const uint8_t> key, std::span<const uint8_t> vector) {
  const size_t keySize = KeySize();
  // The length is tested before any state changes, so a refused key leaves an earlier Init in
  // force. Without CheckCipherKeySize the surplus bytes are cut off.
  if (key.size() > keySize) {
    if (CheckCipherKeySize)
      throw ECipherException(
          rtl::Format("Length from Encryptionkey is invalid.\r\nKeysize for %s must be to %d-%d bytes",
                      ClassName(), 0, static_cast<int>(keySize)));
    key = key.first(keySize);
  }
  const size_t b = BlockSize();
  InitKeySchedule(key);
  buffer_.assign(b, 0);
  vector_.assign(b, 0);
  // The key schedule must be ready here: without a given vector, the start vector is a zero block
  // encoded under the key. A given one is cut to the block size or filled up with zeros, so 20
  // bytes for a 16-byte block lose the last 4.
  if (vector.empty()) {
    EncodeBlock(vector_.data(), vector_.data());
  } else {
    std::copy_n(vector.begin(), std::min(b, vector.size()), vector_.begin());
  }
  feedback_ = vector_;
  initialized_ = true;
}

void TCipher::Init(std::string_view key, std::string_view vector) {
  Init(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()),
       std::span(reinterpret_cast<const uint8_t*>(vector.data()), vector.size()));
}

void TCipher::Done() {
  checkInitialized();
  feedback_ = vector_;
}

void TCipher::Protect() {
  WipeKeySchedule();
  wipe(vector_);
  wipe(feedback_);
  wipe(buffer_);
  initialized_ = false;
}

void TCipher::checkInitialized() const {
  if (!initialized_)
    throw ECipherException(rtl::Format("%s is not initialized call Init() or InitKey() before.",
                                       ClassName()));
}

// Covers the bytes left after the whole blocks by XOR with the encoded feedback, so the length
// stays the same and one routine serves both directions. feedback_ is not moved on, so in the
// block-chaining modes only the last call of a message may have a length that is no multiple of
// the block size.
void TCipher::lastPartial(const uint8_t* s, uint8_t* d, size_t n, bool mac) {
  EncodeBlock(feedback_.data(), buffer_.data());
  if (!mac) xorInto(d, s, buffer_.data(), n);
}

void TCipher::encodeCBC(const uint8_t* s, uint8_t* d, size_t n, bool cts, bool mac) {
  const size_t b = BlockSize();
  size_t i = 0;
  for (; i + b <= n; i += b) {
    xorInto(buffer_.data(), s + i, feedback_.data(), b);
    EncodeBlock(buffer_.data(), buffer_.data());
    if (cts)
      xorInto(feedback_.data(), buffer_.data(), feedback_.data(), b);
    else
      std::copy_n(buffer_.data(), b, feedback_.data());
    if (!mac) std::copy_n(buffer_.data(), b, d + i);
  }
  if (i < n) lastPartial(s + i, d + i, n - i, mac);
}

void TCipher::decodeCBC(const uint8_t* s, uint8_t* d, size_t n, bool cts, bool mac) {
  const size_t b = BlockSize();
  // s and d may be the same buffer, so each ciphertext block is kept before its plaintext is
  // written over it.
  std::vector<uint8_t> cipherText(b);
  size_t i = 0;
  for (; i + b <= n; i += b) {
    std::copy_n(s + i, b, cipherText.data());
    DecodeBlock(cipherText.data(), buffer_.data());
    if (!mac) xorInto(d + i, buffer_.data(), feedback_.data(), b);
    if (cts)
      xorInto(feedback_.data(), cipherText.data(), feedback_.data(), b);
    else
      feedback_ = cipherText;
  }
  if (i < n) lastPartial(s + i, d + i, n - i, mac);
}

void TCipher::byteFeedback(const uint8_t* s, uint8_t* d, size_t n, bool decode, bool ofb,
                           bool mac) {
  const size_t b = BlockSize();
  for (size_t i = 0; i < n; ++i) {
    // One whole block is encoded for each byte and only its first byte is used, so 10 bytes cost
    // 10 block operations.
    EncodeBlock(feedback_.data(), buffer_.data());
    const uint8_t key = buffer_[0];
    const uint8_t in = s[i];
    const uint8_t out = in ^ key;
    // With CFB both directions must shift in the ciphertext byte, which is out when encoding and
    // in when decoding. For example, key 0x0F and plaintext 0x41 give 0x4E; decoding reads 0x4E,
    // returns 0x41 and shifts in 0x4E as well. OFB shifts in the key byte, so its two directions
    // are the same.
    const uint8_t shiftIn = ofb ? key : (decode ? in : out);
    std::memmove(feedback_.data(), feedback_.data() + 1, b - 1);
    feedback_[b - 1] = shiftIn;
    if (!mac) d[i] = out;
  }
}

void TCipher::CodeEncode(const uint8_t* s, uint8_t* d, size_t n) {
  checkInitialized();
  const size_t b = BlockSize();
  switch (Mode) {
    case TCipherMode::cmECB: {
      size_t i = 0;
      for (; i + b <= n; i += b) EncodeBlock(s + i, d + i);
      if (i < n) {
        std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
        std::copy_n(s + i, n - i, buffer_.data());
        EncodeBlock(buffer_.data(), buffer_.data());
        std::copy_n(buffer_.data(), n - i, d + i);
      }
      break;
    }
    case TCipherMode::cmCBC: encodeCBC(s, d, n, false, false); break;
    case TCipherMode::cmCTS: encodeCBC(s, d, n, true, false); break;
    case TCipherMode::cmCBCMAC: encodeCBC(s, d, n, false, true); break;
    case TCipherMode::cmCTSMAC: encodeCBC(s, d, n, true, true); break;
    case TCipherMode::cmCFB: byteFeedback(s, d, n, false, false, false); break;
    case TCipherMode::cmCFBMAC: byteFeedback(s, d, n, false, false, true); break;
    case TCipherMode::cmOFB: byteFeedback(s, d, n, false, true, false); break;
  }
}

void TCipher::CodeDecode(const uint8_t* s, uint8_t* d, size_t n) {
  checkInitialized();
  const size_t b = BlockSize();
  switch (Mode) {
    case TCipherMode::cmECB: {
      size_t i = 0;
      for (; i + b <= n; i += b) DecodeBlock(s + i, d + i);
      if (i < n) {
        std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
        std::copy_n(s + i, n - i, buffer_.data());
        DecodeBlock(buffer_.data(), buffer_.data());
        std::copy_n(buffer_.data(), n - i, d + i);
      }
      break;
    }
    case TCipherMode::cmCBC: decodeCBC(s, d, n, false, false); break;
    case TCipherMode::cmCTS: decodeCBC(s, d, n, true, false); break;
    case TCipherMode::cmCBCMAC: decodeCBC(s, d, n, false, true); break;
    case TCipherMode::cmCTSMAC: decodeCBC(s, d, n, true, true); break;
    case TCipherMode::cmCFB: byteFeedback(s, d, n, true, false, false); break;
    case TCipherMode::cmCFBMAC: byteFeedback(s, d, n, true, false, true); break;
    case TCipherMode::cmOFB: byteFeedback(s, d, n, true, true, false); break;
  }
}

// ---- TCipher_AES ----

struct TCipher_AES::Contexts {
  EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
  ~Contexts() {
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
  }
};

TCipher_AES::TCipher_AES() : contexts_(std::make_unique<Contexts>()) {
  if (!contexts_->encrypt || !contexts_->decrypt)
    throw ECipherException("TCipher_AES: no cipher context");
}

// Defined here because the unique_ptr needs the complete Contexts to delete it.
TCipher_AES::~TCipher_AES() = default;

void TCipher_AES::InitKeySchedule(std::span<const uint8_t> key) {
  // The key length picks the AES variant and zeros fill the rest: 5 bytes run as AES-128 with 11
  // zeros, 20 bytes as AES-192 with 4. The key must be no longer than the 32 bytes of padded.
  uint8_t padded[32] = {};
  std::copy(key.begin(), key.end(), padded);
  const EVP_CIPHER* cipher = key.size() <= 16   ? EVP_aes_128_ecb()
                             : key.size() <= 24 ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
  const bool ok = EVP_EncryptInit_ex(contexts_->encrypt, cipher, nullptr, padded, nullptr) == 1 &&
                  EVP_DecryptInit_ex(contexts_->decrypt, cipher, nullptr, padded, nullptr) == 1;
  OPENSSL_cleanse(padded, sizeof padded);
  if (!ok) throw ECipherException("TCipher_AES: the key schedule failed");
  // With padding on, the decrypt context would hold back the last block of an update; with it off,
  // 16 bytes in give 16 bytes out at once.
  EVP_CIPHER_CTX_set_padding(contexts_->encrypt, 0);
  EVP_CIPHER_CTX_set_padding(contexts_->decrypt, 0);
}

void TCipher_AES::WipeKeySchedule() {
  // Resetting a context cleanses its key schedule.
  EVP_CIPHER_CTX_reset(contexts_->encrypt);
  EVP_CIPHER_CTX_reset(contexts_->decrypt);
}

void TCipher_AES::EncodeBlock(const uint8_t* in, uint8_t* out) {
  int len = 0;
  // The result goes through a local block, so in and out may be the same memory, as in the calls
  // from Init and encodeCBC.
  uint8_t block[16];
  EVP_EncryptUpdate(contexts_->encrypt, block, &len, in, 16);
  std::memcpy(out, block, 16);
}

void TCipher_AES::DecodeBlock(const uint8_t* in, uint8_t* out) {
  int len = 0;
  uint8_t block[16];
  EVP_DecryptUpdate(contexts_->decrypt, block, &len, in, 16);
  std::memcpy(out, block, 16);
}

// ---- the cipher list ----

namespace {
std::vector<TCipherClass>& cipherList() {
  // Made at the first call, so that a registration during static initialization finds it whatever
  // the order of the source files.
  static std::vector<TCipherClass> list;
  return list;
}
}  // namespace

// "TCipher_AES" gives "AES" by the first underscore. A name without one loses only its leading
// "T", so "TBlowfish" gives "Blowfish".
std::string ShortClassName(std::string_view className) {
  const size_t underscore = className.find('_');
  if (underscore != std::string_view::npos) return std::string(className.substr(underscore + 1));
  if (!className.empty() && className.front() == 'T') className.remove_prefix(1);
  return std::string(className);
}

void RegisterCipher(const TCipherClass& cipher) {
  auto& list = cipherList();
  const auto same = std::find_if(list.begin(), list.end(), [&](const TCipherClass& c) {
    return c.ClassName == cipher.ClassName;
  });
  if (same != list.end())
    *same = cipher;
  else
    list.push_back(cipher);
}

void UnregisterCiphers() { cipherList().clear(); }

// The pointer leads into the list, so it holds only until RegisterCipher adds an entry or
// UnregisterCiphers clears them. Case is ignored, and of two classes with the same short name the
// earlier in the list wins.
const TCipherClass* FindCipher(std::string_view shortName) {
  for (const TCipherClass& c : cipherList())
    if (rtl::SameText(ShortClassName(c.ClassName), shortName)) return &c;
  return nullptr;
}

std::vector<std::string> RegisteredCiphers() {
  std::vector<std::string> names;
  for (const TCipherClass& c : cipherList()) names.push_back(ShortClassName(c.ClassName));
  return names;
}

}  // namespace kits

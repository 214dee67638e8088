// The performance data block: laid out from a sample, and walked back with
// every offset and length checked against the block.
#include <cstring>

#include "platform/winapi/host_model.h"
#include "platform/winapi/perf_data.h"
#include "platform/winapi/wide_text.h"

namespace winapi::perf {
namespace {

using namespace layout;

// Writes the low byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34 12.
// The string must already reach at + 4, as nothing here grows it.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t get32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  // The cast to unsigned char keeps a byte above 0x7F from being sign-extended over the higher
  // bits. There is no range check, so callers check first.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
std::uint64_t get64(std::string_view b, std::size_t at) {
  return get32(b, at) | (std::uint64_t(get32(b, at + 4)) << 32);
}
std::size_t pad8(std::size_t n) {
  // Rounds up to a multiple of 8: 10 becomes 16, and 16 stays 16.
  return (n + 7) & ~std::size_t{7};
}
// Writes no terminator of its own; callers that want one append it to the text first.
void putWide(std::string& b, std::size_t at, std::u16string_view w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    b[at + 2 * i] = static_cast<char>(w[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<char>(w[i] >> 8);
  }
}

// A counter block of values, 8 bytes per counter after the length.
void appendCounterBlock(std::string& b, const std::vector<std::int64_t>& values,
                        std::size_t counters) {
  std::size_t at = b.size();
  // Growing with zeros also fills the 4 bytes between the length and the first value. Two counters
  // give a block of 24 bytes, with values at 8 and 16.
  b.resize(at + 8 + 8 * counters);
  put32(b, at, static_cast<std::uint32_t>(8 + 8 * counters));
  // The counter definitions decide how many slots there are: missing values become 0 and surplus
  // ones are ignored.
  for (std::size_t j = 0; j < counters; ++j)
    put64(b, at + 8 + 8 * j, static_cast<std::uint64_t>(j < values.size() ? values[j] : 0));
}

}  // namespace

bool isRate(DWORD type) {
  return type == kBulkCount || type == kTimer100ns || type == kTimer100nsInv;
}

const Object* Sample::find(std::string_view name) const {
  // Case does not matter here, unlike in TitleTable::find. The pointer refers into objects and is
  // lost when that vector changes.
  for (const Object& o : objects)
    if (upperName(o.name) == upperName(name)) return &o;
  return nullptr;
}

DWORD TitleTable::find(std::string_view name) const {
  for (const auto& [i, text] : names)
    if (text == name) return i;
  // 0 can mean "not found" because index hands out numbers from 2 upwards.
  return 0;
}

DWORD TitleTable::index(std::string_view name, std::string_view help) {
  // A known name keeps its number and its first help text; the help passed now is ignored.
  if (DWORD i = find(name)) return i;
  // Names take even numbers and their helps the odd number after: with three names present the
  // next gets 8 and its help 9. Numbers come from the count, so removing entries would hand out a
  // number twice.
  DWORD i = static_cast<DWORD>(2 + 2 * names.size());
  names.emplace_back(i, std::string(name));
  helps.emplace_back(i + 1, std::string(help));
  return i;
}

namespace {
// An empty text would end the list early (a REG_MULTI_SZ ends at its first
// empty string) and shift every later help: a title without text is left
// out, as the platform's tables have none.
std::string multiSz(const std::vector<std::pair<DWORD, std::string>>& lines) {
  std::string out;
  for (const auto& [i, text] : lines) {
    if (text.empty()) continue;
    out += std::to_string(i);
    out += '\0';
    out += text;
    out += '\0';
  }
  // The list closes with one more zero: title 2 "System" gives "2", zero, "System", zero, zero.
  out += '\0';
  return out;
}
}  // namespace

std::string TitleTable::counterText() const {
  return multiSz(names);
}
std::string TitleTable::helpText() const {
  return multiSz(helps);
}

// Lengths that depend on later content are patched in once that content is written. Titles new to
// the table are added to it, so take the title texts from the same table after this call.
std::string buildBlock(const Sample& sample, TitleTable& table) {
  // Titles first, so parents named later in the sample still resolve.
  for (const Object& o : sample.objects) {
    table.index(o.name, o.help);
    for (const Counter& c : o.counters) table.index(c.name, c.help);
  }
  std::u16string system = toWide(sample.system);
  system.push_back(u'\0');
  std::string b(kBlockHeader + pad8(system.size() * 2), '\0');
  putWide(b, 0, u"PERF");
  put32(b, 8, 1);   // little-endian
  put32(b, 12, 1);  // version
  put32(b, 16, 1);  // revision
  // The header length covers the system name and its padding, so it is also the offset of the
  // first object.
  put32(b, 24, static_cast<std::uint32_t>(b.size()));
  put32(b, 28, static_cast<std::uint32_t>(sample.objects.size()));
  put32(b, 32, 0xFFFFFFFF);  // no default object
  put64(b, 56, static_cast<std::uint64_t>(sample.time100ns));
  // Ticks per second for the times beside it: one second holds 10,000,000 units of 100 ns.
  put64(b, 64, 10'000'000);
  put64(b, 72, static_cast<std::uint64_t>(sample.time100ns));
  put32(b, 80, static_cast<std::uint32_t>(system.size() * 2));
  put32(b, 84, static_cast<std::uint32_t>(kBlockHeader));
  putWide(b, kBlockHeader, system);

  for (const Object& o : sample.objects) {
    std::size_t start = b.size();
    std::size_t nc = o.counters.size();
    // Growing the string can move it, so positions are kept as offsets and not as pointers. Fields
    // not set below stay zero.
    b.resize(start + kObjectHeader + nc * kCounterDefinition);
    put32(b, start + 4, static_cast<std::uint32_t>(kObjectHeader + nc * kCounterDefinition));
    put32(b, start + 8, static_cast<std::uint32_t>(kObjectHeader));
    put32(b, start + 12, table.find(o.name));
    // Relies on index giving each help the number after its name. A help left out of helpText for
    // being empty still has its number here.
    put32(b, start + 20, table.find(o.name) + 1);
    put32(b, start + 28, 100);  // novice detail
    put32(b, start + 32, static_cast<std::uint32_t>(nc));
    put32(b, start + 36, 0);
    // All bits set reads back as -1 and means the object has no instances by nature; 0 means it
    // can have them but has none now.
    put32(b, start + 40, o.hasInstances ? static_cast<std::uint32_t>(o.instances.size())
                                        : 0xFFFFFFFFu);
    put64(b, start + 48, static_cast<std::uint64_t>(o.perfTime));
    put64(b, start + 56, static_cast<std::uint64_t>(o.perfFreq));
    for (std::size_t j = 0; j < nc; ++j) {
      std::size_t at = start + kObjectHeader + j * kCounterDefinition;
      const Counter& c = o.counters[j];
      DWORD type = c.type;
      bool small = type == kRawCount;
      put32(b, at, static_cast<std::uint32_t>(kCounterDefinition));
      put32(b, at + 4, table.find(c.name));
      put32(b, at + 12, table.find(c.name) + 1);
      put32(b, at + 24, 100);
      put32(b, at + 28, type);
      // A raw count is declared as 4 bytes though its slot takes 8; the low byte comes first, so a
      // reader gets the lower half of the value.
      put32(b, at + 32, small ? 4 : 8);
      // Counted from the start of the counter block, past its 8 leading bytes: the third counter
      // is at 24. It must agree with appendCounterBlock.
      put32(b, at + 36, static_cast<std::uint32_t>(8 + 8 * j));
    }
    if (!o.hasInstances) {
      appendCounterBlock(b, o.values, nc);
    } else {
      for (const Instance& in : o.instances) {
        std::u16string name = toWide(in.name);
        name.push_back(u'\0');
        std::size_t at = b.size();
        // Covers the header and padded name but not the counter block that follows. "cpu0" with
        // its terminator is 10 bytes and takes 16.
        std::size_t length = kInstanceHeader + pad8(name.size() * 2);
        b.resize(at + length);
        put32(b, at, static_cast<std::uint32_t>(length));
        // A parent that is not in the sample gets a title here, without help; 0 stands for no
        // parent.
        DWORD parent = in.parentObject.empty() ? 0 : table.index(in.parentObject, "");
        put32(b, at + 4, parent);
        put32(b, at + 8, in.parentInstance);
        put32(b, at + 12, 0xFFFFFFFF);
        put32(b, at + 16, static_cast<std::uint32_t>(kInstanceHeader));
        put32(b, at + 20, static_cast<std::uint32_t>(name.size() * 2));
        putWide(b, at + kInstanceHeader, name);
        appendCounterBlock(b, in.values, nc);
      }
    }
    // The object's length is known only now that its instances and counter blocks are written.
    put32(b, start, static_cast<std::uint32_t>(b.size() - start));
  }
  put32(b, 20, static_cast<std::uint32_t>(b.size()));
  return b;
}

namespace {

// Reads the counter block at [at, end) of the object's counters; false when
// it does not fit.
bool readCounterBlock(std::string_view b, std::size_t at, std::size_t end,
                      const std::vector<BlockCounter>& counters, std::vector<std::int64_t>& values,
                      std::size_t& length) {
  if (at + 4 > end) return false;
  length = get32(b, at);
  // The length counts its own 4 bytes, so less than 4 is malformed. The test above has shown at to
  // be below end, so the subtraction cannot wrap.
  if (length < 4 || length > end - at) return false;
  for (const BlockCounter& c : counters) {
    if (c.size != 4 && c.size != 8) {
      // The placeholder keeps values in step with counters, so one index serves both.
      values.push_back(0);  // a counter type this walker does not read as a number
      continue;
    }
    // Subtracting avoids a sum that could overflow. With length 24, offset 20 and size 8, only 4
    // bytes are left and the block is refused.
    if (c.offset > length || c.size > length - c.offset) return false;
    // A 4-byte value is widened without sign: 0xFFFFFFFF becomes 4294967295 and not -1.
    values.push_back(c.size == 4 ? static_cast<std::int64_t>(get32(b, at + c.offset))
                                 : static_cast<std::int64_t>(get64(b, at + c.offset)));
  }
  return true;
}

}  // namespace

std::optional<Block> walkBlock(std::string_view b) {
  if (b.size() < kBlockHeader) return std::nullopt;
  // Each 32-bit read takes two UTF-16 characters, the first in the low half: 0x0050 is P and
  // 0x0045 is E.
  if (get32(b, 0) != 0x00450050 || get32(b, 4) != 0x00460052) return std::nullopt;  // "PERF"
  std::size_t total = get32(b, 20), header = get32(b, 24);
  std::uint32_t count = get32(b, 28);
  // total may be smaller than the view; bytes past it are ignored, and the checks below measure
  // against total.
  if (total > b.size() || header < kBlockHeader || header > total) return std::nullopt;
  Block block;
  block.time100ns = static_cast<std::int64_t>(get64(b, 72));
  std::size_t nameLength = get32(b, 80), nameOffset = get32(b, 84);
  if (nameLength % 2 || nameOffset > total || nameLength > total - nameOffset) return std::nullopt;
  for (std::size_t i = 0; i < nameLength / 2; ++i) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(b[nameOffset + 2 * i]) |
                                       (static_cast<unsigned char>(b[nameOffset + 2 * i + 1]) << 8));
    if (c == 0) break;
    block.system.push_back(c);
  }
  std::size_t pos = header;
  for (std::uint32_t i = 0; i < count; ++i) {
    // pos is compared first because total - pos is unsigned and would wrap to a huge number.
    if (pos > total || total - pos < kObjectHeader) return std::nullopt;
    std::size_t length = get32(b, pos), definition = get32(b, pos + 4), ohead = get32(b, pos + 8);
    // Requiring at least a full header also makes pos move forward on each round.
    if (length < kObjectHeader || length > total - pos) return std::nullopt;
    std::size_t end = pos + length;
    if (ohead < kObjectHeader || ohead > length || definition > length) return std::nullopt;
    BlockObject o;
    o.nameTitle = get32(b, pos + 12);
    o.helpTitle = get32(b, pos + 20);
    // Held in 64 bits so that the multiplication in the size check below cannot wrap for a large
    // count.
    std::uint64_t nc = get32(b, pos + 32);
    o.instanceCount = static_cast<std::int32_t>(get32(b, pos + 40));
    o.perfTime = static_cast<std::int64_t>(get64(b, pos + 48));
    o.perfFreq = static_cast<std::int64_t>(get64(b, pos + 56));
    if (o.instanceCount < -1) return std::nullopt;
    // Must come before the loop: it proves that every definition read there lies inside the
    // object.
    if (nc * kCounterDefinition > length - ohead) return std::nullopt;
    for (std::size_t j = 0; j < nc; ++j) {
      std::size_t at = pos + ohead + j * kCounterDefinition;
      BlockCounter c;
      c.nameTitle = get32(b, at + 4);
      c.helpTitle = get32(b, at + 12);
      c.type = get32(b, at + 28);
      c.size = get32(b, at + 32);
      c.offset = get32(b, at + 36);
      o.counters.push_back(c);
    }
    // The data position is worked out from the header length and the counter count; the stored
    // definition length is only checked for range.
    std::size_t p = pos + ohead + nc * kCounterDefinition;
    if (o.instanceCount == -1) {
      std::size_t used = 0;
      if (!readCounterBlock(b, p, end, o.counters, o.values, used)) return std::nullopt;
    } else {
      for (std::int32_t k = 0; k < o.instanceCount; ++k) {
        if (p > end || end - p < kInstanceHeader) return std::nullopt;
        std::size_t ilength = get32(b, p);
        if (ilength < kInstanceHeader || ilength > end - p) return std::nullopt;
        std::size_t noff = get32(b, p + 16), nlen = get32(b, p + 20);
        if (nlen % 2 || noff > ilength || nlen > ilength - noff) return std::nullopt;
        BlockInstance in;
        in.parentObjectTitle = get32(b, p + 4);
        in.parentInstance = get32(b, p + 8);
        for (std::size_t u = 0; u < nlen / 2; ++u) {
          std::size_t at = p + noff + 2 * u;
          char16_t c = static_cast<char16_t>(static_cast<unsigned char>(b[at]) |
                                             (static_cast<unsigned char>(b[at + 1]) << 8));
          if (c == 0) break;
          in.name.push_back(c);
        }
        std::size_t used = 0;
        if (!readCounterBlock(b, p + ilength, end, o.counters, in.values, used))
          return std::nullopt;
        // Steps over the instance and then its counter block, whose own stated length is in used.
        p += ilength + used;
        o.instances.push_back(std::move(in));
      }
    }
    block.objects.push_back(std::move(o));
    // Moves by the object's stated length, so extra bytes after its last counter block are
    // skipped.
    pos = end;
  }
  return block;
}

}  // namespace winapi::perf

/*
 * Holds the whole set in one 64-bit word, so copies and comparisons are cheap and usable in
 * constant expressions. Include and Exclude change the set in place and return it for chaining,
 * while the operators build a new one.
 */
#pragma once
// A set of enumeration members, the way published set properties hold them:
// one bit per member ordinal (at most 64 members).

#include <cstdint>
#include <initializer_list>

namespace vcl {

template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) bits_ |= bit(m);
  }
  // Takes the mask as it is; bits that match no member stay and count in Empty and ==.
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  constexpr uint64_t Bits() const { return bits_; }
  constexpr bool Contains(E m) const { return (bits_ & bit(m)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E m) {
    bits_ |= bit(m);
    return *this;
  }
  constexpr TSet& Exclude(E m) {
    bits_ &= ~bit(m);
    return *this;
  }

  // Union, difference and intersection: masks 3 and 6 give 7, 1 and 2.
  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.bits_ | b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) { return a.bits_ == b.bits_; }

 private:
  // The ordinal must be below 64. The one is 64 bits wide because shifting a plain int would fail
  // for the higher ordinals.
  static constexpr uint64_t bit(E m) { return uint64_t{1} << static_cast<unsigned>(m); }
  uint64_t bits_ = 0;
};

}  // namespace vcl

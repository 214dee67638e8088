#pragma once
// The typed value of one storage key, the converter that reads and writes it
// as any type, and the storage's error class.
//
// A value is a 16-bit type tag and 8 data bytes whose meaning depends on the
// tag; strings and buffers keep their bytes in an owned string instead. The
// 8 bytes are kept as such because the scrambling of a key works on exactly
// those bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/object.h"

namespace vcl {
class TComponent;
}

namespace kits {

enum class TpsErrorGroup { egUnknown, egGetKeyValue, egXMLParser };

// "<group prefix> <text>".
class TpsException : public rtl::Exception {
 public:
  TpsException(TpsErrorGroup group, const std::string& text);
  TpsErrorGroup Group() const { return group_; }

 private:
  TpsErrorGroup group_;
};

// The type tags of a key value.
enum : uint16_t {
  kvtEmpty = 0,
  kvtString = 1,
  kvtBuffer = 2,
  kvtInteger = 3,
  kvtFloat = 4,
  kvtCurrency = 5,
  kvtDateTime = 6,
  kvtBoolean = 7,
  kvtPoint = 8,
  kvtInt64 = 9,
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TpsKeyValue {
  uint16_t Options = 0;
  uint16_t kvType = kvtEmpty;
  std::array<unsigned char, 8> Data{};  // zero for tags 0, 1 and 2
  std::string Bytes;                    // VString / VBuffer (tags 1 and 2)

  int32_t VInteger() const { return get<int32_t>(); }
  double VDouble() const { return get<double>(); }
  int64_t VCurrency() const { return get<int64_t>(); }  // ten-thousandths
  rtl::TDateTime VDateTime() const { return get<double>(); }
  int32_t VBoolean() const { return get<int32_t>(); }
  TPoint VPoint() const { return get<TPoint>(); }
  int64_t VInt64() const { return get<int64_t>(); }

  // Stores a fixed-size value in the data bytes (the rest zeroed).
  template <class T>
  void put(const T& v) {
    static_assert(sizeof(T) <= 8);
    Data.fill(0);
    std::memcpy(Data.data(), &v, sizeof(T));
  }
  template <class T>
  T get() const {
    static_assert(sizeof(T) <= 8);
    T v;
    std::memcpy(&v, Data.data(), sizeof(T));
    return v;
  }
};

// The few variant kinds that settings pass through (custom and user
// properties of the property saver).
enum class TVarType {
  varEmpty,
  varNull,
  varSmallint,
  varInteger,
  varSingle,
  varDouble,
  varCurrency,
  varDate,
  varBoolean,
  varByte,
  varInt64,
  varString,
};

struct Variant {
  TVarType VType = TVarType::varEmpty;
  int64_t VInt = 0;   // integers, Int64, Boolean (0/1), currency in ten-thousandths
  double VFloat = 0;  // single, double, date
  std::string VString;

  static Variant Integer(int32_t v) { return {TVarType::varInteger, v, 0, {}}; }
  static Variant Int64(int64_t v) { return {TVarType::varInt64, v, 0, {}}; }
  static Variant Double(double v) { return {TVarType::varDouble, 0, v, {}}; }
  static Variant Currency(int64_t tenThousandths) {
    return {TVarType::varCurrency, tenThousandths, 0, {}};
  }
  static Variant Date(rtl::TDateTime v) { return {TVarType::varDate, 0, v, {}}; }
  static Variant Boolean(bool v) { return {TVarType::varBoolean, v ? 1 : 0, 0, {}}; }
  static Variant String(std::string v) { return {TVarType::varString, 0, 0, std::move(v)}; }
  bool IsEmpty() const { return VType == TVarType::varEmpty; }
  bool operator==(const Variant&) const = default;
};

// Reads and writes the value it points at (not owned) as any type.
class TpsKeyValueWrapper {
 public:
  TpsKeyValue* PKeyValue = nullptr;

  // Errors: TpsException "Can't read value as <type> type." for a tag that
  // cannot give the type; rtl::EConvertError for a text that does not convert.
  std::string GetAsString() const;
  int32_t GetAsInteger() const;
  int64_t GetAsInt64() const;
  double GetAsFloat() const;
  Variant GetAsVariant() const;

  void SetAsString(std::string_view value);
  void SetAsBuffer(const void* bytes, size_t length);
  void SetAsInteger(int32_t value);
  void SetAsFloat(double value);
  void SetAsDateTime(rtl::TDateTime value);
  void SetAsInt64(int64_t value);
  void SetAsPoint(TPoint value);
  void SetAsVariant(const Variant& value);
  void Clear();

  void AssignTo(TpsKeyValue& dest) const;
  void Assign(const TpsKeyValue& source);

  // A whole component, or the published properties of any other object, as
  // a buffer value and back. Reading an empty buffer changes nothing.
  void GetComponentProps(vcl::TComponent& component);
  void SetComponentProps(const vcl::TComponent& component);
  void GetPersistentProps(vcl::TPersistent& object);
  void SetPersistentProps(const vcl::TPersistent& object);

  // The work stream of the four calls above: created (or emptied) with True,
  // freed with False.
  void TempClassesActive(bool active);

 private:
  TpsKeyValue& value() const;
  std::optional<std::string> memStream_;
};

}  // namespace kits

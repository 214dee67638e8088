#pragma once
// Reading and writing published properties by name. A name that the
// object's class does not publish raises EPropertyError; a value that does
// not fit the property (an unknown enumeration member) leaves it unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/object.h"

namespace vcl {

class EPropertyError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// nullptr when the class of obj does not publish the name.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);
bool IsPublishedProp(const TObject* obj, std::string_view name);

int64_t GetOrdProp(const TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, std::string_view name, int64_t value);
int64_t GetInt64Prop(const TObject* obj, std::string_view name);
void SetInt64Prop(TObject* obj, std::string_view name, int64_t value);
double GetFloatProp(const TObject* obj, std::string_view name);
void SetFloatProp(TObject* obj, std::string_view name, double value);
std::string GetStrProp(const TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, std::string_view name, const std::string& value);
TObject* GetObjectProp(const TObject* obj, std::string_view name);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);

// Enumerations by member name ("wsMaximized", "True").
std::string GetEnumProp(const TObject* obj, std::string_view name);
// False, and the property unchanged, when the member is unknown.
bool SetEnumProp(TObject* obj, std::string_view name, std::string_view member);

// Sets as "[a,b]" with the members in ordinal order; "[]" for none.
std::string GetSetProp(const TObject* obj, std::string_view name);
// Accepts the text with or without brackets; "" and "[]" give the empty
// set. False, and the property unchanged, when a member is unknown.
bool SetSetProp(TObject* obj, std::string_view name, std::string_view text);

// Set texts on their own, for callers that hold a bit mask.
std::string SetToString(const TEnumInfo& members, uint64_t bits);
bool StringToSet(const TEnumInfo& members, std::string_view text, uint64_t& bits);

}  // namespace vcl

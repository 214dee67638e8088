#pragma once
// Declaring published properties. A class lists its properties once, in
// its StaticClass() definition:
//
//   const vcl::TClassInfo& TEdit::StaticClass() {
//     static const vcl::TClassInfo info =
//         vcl::TClassBuilder<TEdit>("TEdit", &TWinControl::StaticClass())
//             .Property("Text", &TEdit::Text, &TEdit::SetText)
//             .Property("ReadOnly", &TEdit::readOnly_)
//             .Build();
//     return info;
//   }
//
// The getter and setter may be member functions, a data member (both read
// and write it) or callables taking the object. The kind of the property
// follows from the getter's type: bool and enumerations declared with
// VCL_ENUM are enumerations, TSet<E> is a set, char is a character, 64-bit
// integers are Int64, other integers Integer, floating point Float,
// std::string String, and a pointer to a TObject descendant a class.

#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/vcl/core/object.h"
#include "platform/vcl/core/sets.h"

// Declares the member names of an enumeration, by ordinal. Write it at
// namespace scope in the enumeration's own namespace.
#define VCL_ENUM(Enum, ...)                                            \
  [[maybe_unused]] inline const ::vcl::TEnumInfo& VclEnumInfo(Enum*) { \
    static const ::vcl::TEnumInfo info{#Enum, {__VA_ARGS__}};          \
    return info;                                                       \
  }

namespace vcl {

template <class E>
concept PublishedEnum = std::is_enum_v<E> && requires {
  VclEnumInfo(static_cast<E*>(nullptr));
};

template <class E>
const TEnumInfo& EnumInfoOf() {
  return VclEnumInfo(static_cast<E*>(nullptr));
}

namespace detail {
template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Enum = E;
};
}  // namespace detail

template <class C>
class TClassBuilder {
 public:
  TClassBuilder(std::string name, const TClassInfo* parent) {
    info_.Name = std::move(name);
    info_.Parent = parent;
  }

  // A read-only property when no setter is given; a data member given as
  // getter alone is read and written.
  template <class G, class S = std::nullptr_t>
  TClassBuilder& Property(std::string name, G getter, S setter = nullptr) {
    using V = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
    TPropInfo p;
    p.Name = std::move(name);
    auto get = [getter](const TObject* o) -> V {
      return std::invoke(getter, *static_cast<const C*>(o));
    };
    std::function<void(TObject*, V)> set;
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      set = [setter](TObject* o, V v) { assign(setter, *static_cast<C*>(o), std::move(v)); };
    } else if constexpr (std::is_member_object_pointer_v<G>) {
      set = [getter](TObject* o, V v) { static_cast<C*>(o)->*getter = std::move(v); };
    }
    describe<V>(p, get, set);
    info_.Props.push_back(std::move(p));
    return *this;
  }

  // The properties add lists, where several classes list the same ones.
  TClassBuilder& With(void (*add)(TClassBuilder&)) {
    add(*this);
    return *this;
  }

  TClassInfo Build() { return std::move(info_); }

 private:
  template <class S, class V>
  static void assign(S setter, C& obj, V v) {
    if constexpr (std::is_member_object_pointer_v<S>)
      obj.*setter = std::move(v);
    else
      std::invoke(setter, obj, std::move(v));
  }

  template <class V, class Get>
  static void describe(TPropInfo& p, Get get, const std::function<void(TObject*, V)>& set) {
    if constexpr (std::is_same_v<V, bool>) {
      p.Kind = TTypeKind::tkEnumeration;
      p.Enum = &BooleanEnumInfo();
      ordinal<V>(p, get, set);
    } else if constexpr (PublishedEnum<V>) {
      p.Kind = TTypeKind::tkEnumeration;
      p.Enum = &EnumInfoOf<V>();
      ordinal<V>(p, get, set);
    } else if constexpr (detail::IsSet<V>::value) {
      p.Kind = TTypeKind::tkSet;
      p.Enum = &EnumInfoOf<typename detail::IsSet<V>::Enum>();
      p.GetOrd = [get](const TObject* o) { return static_cast<int64_t>(get(o).Bits()); };
      if (set)
        p.SetOrd = [set](TObject* o, int64_t v) { set(o, V::FromBits(static_cast<uint64_t>(v))); };
    } else if constexpr (std::is_same_v<V, char>) {
      p.Kind = TTypeKind::tkChar;
      ordinal<V>(p, get, set);
    } else if constexpr (std::is_integral_v<V> && sizeof(V) == 8) {
      p.Kind = TTypeKind::tkInt64;
      ordinal<V>(p, get, set);
    } else if constexpr (std::is_integral_v<V>) {
      p.Kind = TTypeKind::tkInteger;
      ordinal<V>(p, get, set);
    } else if constexpr (std::is_floating_point_v<V>) {
      p.Kind = TTypeKind::tkFloat;
      p.GetFloat = [get](const TObject* o) { return static_cast<double>(get(o)); };
      if (set) p.SetFloat = [set](TObject* o, double v) { set(o, static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, std::string>) {
      p.Kind = TTypeKind::tkString;
      p.GetStr = get;
      if (set) p.SetStr = [set](TObject* o, const std::string& v) { set(o, v); };
    } else if constexpr (std::is_pointer_v<V> &&
                         std::derived_from<std::remove_cv_t<std::remove_pointer_t<V>>, TObject>) {
      using T = std::remove_cv_t<std::remove_pointer_t<V>>;
      p.Kind = TTypeKind::tkClass;
      p.ClassRef = &T::StaticClass();
      p.GetObj = [get](const TObject* o) -> TObject* { return const_cast<T*>(get(o)); };
      if (set)
        p.SetObj = [set](TObject* o, TObject* v) {
          // Only an object of the declared class (or nil) can be stored.
          if (v == nullptr || v->InheritsFrom(T::StaticClass())) set(o, static_cast<T*>(v));
        };
    } else {
      static_assert(sizeof(V) == 0, "this type cannot be a published property");
    }
  }

  template <class V, class Get>
  static void ordinal(TPropInfo& p, Get get, const std::function<void(TObject*, V)>& set) {
    p.GetOrd = [get](const TObject* o) { return static_cast<int64_t>(get(o)); };
    if (set) p.SetOrd = [set](TObject* o, int64_t v) { set(o, static_cast<V>(v)); };
  }

  TClassInfo info_;
};

}  // namespace vcl

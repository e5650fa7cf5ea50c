// Building blocks for the published-property tables of the paint objects: ordinal properties
// whose stored value is checked against the property's range before it is set, so a bad form
// raises EReadError and leaves the property as it was.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/filer.h"
#include "platform/vcl/sysutils.h"

namespace korvane::widgets::stored {

template <class T>
vcl::TPropInfo Ordinal(const std::string& Name, vcl::TPropKind Kind, long long Default,
                       long long Min, long long Max, std::function<long long(T*)> Get,
                       std::function<void(T*, long long)> Set,
                       std::vector<std::string> Names = {}) {
  vcl::TPropInfo p;
  p.Name = Name;
  p.Kind = Kind;
  p.Names = std::move(Names);
  p.HasDefault = true;
  p.Default = Default;
  p.GetOrd = [Get](vcl::TObject* o) { return Get(static_cast<T*>(o)); };
  p.SetOrd = [Set, Name, Min, Max](vcl::TObject* o, long long v) {
    if (v < Min || v > Max)
      throw vcl::EReadError("Invalid property value " + std::to_string(v) + " for " + Name);
    Set(static_cast<T*>(o), v);
  };
  return p;
}

// An enumeration whose identifiers are Names, in order.
template <class T>
vcl::TPropInfo Enum(const std::string& Name, long long Default, std::vector<std::string> Names,
                    std::function<long long(T*)> Get, std::function<void(T*, long long)> Set) {
  const long long max = static_cast<long long>(Names.size()) - 1;
  return Ordinal<T>(Name, vcl::pkEnum, Default, 0, max, std::move(Get), std::move(Set),
                    std::move(Names));
}

// A colour: any 32-bit TColor value.
template <class T>
vcl::TPropInfo Color(const std::string& Name, long long Default, std::function<long long(T*)> Get,
                     std::function<void(T*, long long)> Set) {
  return Ordinal<T>(Name, vcl::pkInteger, Default, -2147483648LL, 2147483647LL, std::move(Get),
                    std::move(Set));
}

}  // namespace korvane::widgets::stored

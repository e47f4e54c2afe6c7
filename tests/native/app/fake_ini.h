// An in-memory settings.ini with the number parsing of the platform's
// GetPrivateProfileIntW: optional sign, decimal digits up to the first other
// character, no digits giving 0, the result taken as unsigned 32 bits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"

struct FakeIni {
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> values;
  std::vector<std::pair<std::wstring, std::wstring>> writes;  // (section, key) in order

  IniStore store() { return IniStore{&FakeIni::read, &FakeIni::write, this}; }

  static uint32_t read(void* ctx, const wchar_t* section, const wchar_t* key, uint32_t def) {
    auto* self = static_cast<FakeIni*>(ctx);
    auto it = self->values.find({section, key});
    if (it == self->values.end() || it->second.empty()) return def;
    const std::wstring& v = it->second;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) negative = v[i++] == L'-';
    uint32_t n = 0;
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) n = n * 10u + static_cast<uint32_t>(v[i] - L'0');
    return negative ? 0u - n : n;
  }

  static void write(void* ctx, const wchar_t* section, const wchar_t* key, const wchar_t* text) {
    auto* self = static_cast<FakeIni*>(ctx);
    self->values[{section, key}] = text;
    self->writes.emplace_back(section, key);
  }
};

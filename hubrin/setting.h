#pragma once

#include <string>

// `CSetting`: a cache of Hubrin.ini, process-wide. Every operation holds one lock for its whole
// length, so the plug-in's thread and the data-center thread may both use it.
namespace ovix::hubrin::CSetting {

// Adds the file's entries to the cache; an entry already cached keeps its value.
void Load(const std::wstring& path);

std::wstring GetString(const wchar_t* section, const wchar_t* key, const std::wstring& fallback);
// The cached value read as `atol` reads it, so text that is no number gives 0.
long GetInt(const wchar_t* section, const wchar_t* key, long fallback);

// Updates the cache and writes the file at once.
bool WriteString(const wchar_t* section, const wchar_t* key, const std::wstring& value);

}  // namespace ovix::hubrin::CSetting

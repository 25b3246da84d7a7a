#pragma once

#include <string>
#include <string_view>

namespace ovix::player {

// The browser program that the system's http open command names: the quoted text at its start,
// or the text before its first quotation mark.
std::wstring BrowserOfOpenCommand(std::wstring_view command);

// Opens the page in the user's browser. False when no browser could be started.
bool OpenUrlInBrowser(const std::wstring& url);

}  // namespace ovix::player

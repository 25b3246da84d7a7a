// Plays the player's side of Marlet for one start: calls the exports named on its command line in
// order, each with the answer that it must give.
//
//   marlet_host STEP=ANSWER...
//
// A STEP is init, release, int:KEY:N (datacenter_setinteger), ansi:KEY:TEXT (datacenter_setstring,
// the text's bytes percent-escaped), wide:KEY:TEXT (datacenter_setstringT, UTF-8 percent-escaped)
// or null:KEY (datacenter_setstring with a null text), or channels (channellist_create in a window
// of its own, then that window closed; 1 when a channel list came). The exit code is 0 when every
// step gave its answer, else the number of the first that did not, counted from 1; 100 for a step
// not understood.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/encoding.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/interfaces/marlet_exports.h"

namespace ovix {
namespace {

constexpr int kBadStep = 100;

std::vector<std::string> Split(std::string_view text, char separator, size_t most) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < most) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.emplace_back(text);
  return parts;
}

// The export's answer, or nothing when the step is not understood.
std::optional<int> Call(const std::string& step) {
  const std::vector<std::string> parts = Split(step, ':', 3);
  const std::string& verb = parts[0];
  if (verb == "init" && parts.size() == 1) return marlet_init();
  if (verb == "release" && parts.size() == 1) return marlet_release();
  if (verb == "channels" && parts.size() == 1) {
    const HWND frame = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 320, 400, nullptr,
                                       nullptr, nullptr, nullptr);
    const bool made = channellist_create(frame) != nullptr;
    DestroyWindow(frame);
    return made;
  }
  if (parts.size() < 2) return std::nullopt;
  const auto key = base::ParseInteger<int>(parts[1]);
  if (!key) return std::nullopt;
  if (verb == "null" && parts.size() == 2) return datacenter_setstring(*key, nullptr);
  if (parts.size() != 3) return std::nullopt;
  const std::string text = base::PercentDecode(parts[2]);
  if (verb == "ansi") return datacenter_setstring(*key, text.c_str());
  if (verb == "wide") return datacenter_setstringT(*key, base::FromUtf8(text).c_str());
  if (verb == "int") {
    const auto value = base::ParseInteger<int>(parts[2]);
    return value ? std::optional(datacenter_setinteger(*key, *value)) : std::nullopt;
  }
  return std::nullopt;
}

int Run(int count, wchar_t** arguments) {
  for (int i = 1; i < count; ++i) {
    const std::vector<std::string> parts = Split(base::ToUtf8(arguments[i]), '=', 2);
    const auto expected = parts.size() == 2 ? base::ParseInteger<int>(parts[1]) : std::nullopt;
    const std::optional<int> answer = expected ? Call(parts[0]) : std::nullopt;
    if (!answer) return kBadStep;
    if (*answer != *expected) return i;
  }
  return 0;
}

}  // namespace
}  // namespace ovix

int wmain(int count, wchar_t** arguments) {
  const ovix::com::Apartment apartment;
  return ovix::Run(count, arguments);
}

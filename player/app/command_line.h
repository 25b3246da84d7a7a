#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "player/app/marlet_bridge.h"

namespace ovix::player {

// Turns a command line, from this start or handed over by a second one, into playlist rows.
class CommandLine {
 public:
  struct Sources {
    // The command line that another program left in the registry, if any.
    std::function<std::optional<std::string>()> registry_command_line;
    // The playlist row that was current at the last exit, or -1.
    std::function<int()> saved_play_index;
  };

  CommandLine(MarletBridge& marlet, Sources sources)
      : marlet_(marlet), sources_(std::move(sources)) {}

  // True when items were added. Null text adds nothing.
  bool ParseCommandLine(const char* text);

  void AddCommandLineItems(std::string_view text, bool clear, bool play, bool download);

  // Set by "restart": the window keeps its size when playback starts.
  bool restart() const { return restart_; }
  // The "openfrom:" of the last quoted item, for the next open's statistics; taken once.
  int TakeOpenFrom() { return std::exchange(open_from_, 0); }

 private:
  void AddQuotedItems(std::string_view text, bool play, bool download);

  MarletBridge& marlet_;
  Sources sources_;
  bool restart_ = false;
  int open_from_ = 0;
};

// The string value `CommandLine` that another program left under the product's key in
// HKEY_LOCAL_MACHINE, in the ANSI code page; nothing when the key or the value is missing. The
// value stays: its writer owns it.
std::optional<std::string> ReadRegistryCommandLine();

}  // namespace ovix::player

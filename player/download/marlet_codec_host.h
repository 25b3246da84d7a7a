#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "player/download/codec_update.h"

namespace ovix::player {

// The codec update's host in the running player: Marlet's codec exports and the installed
// versions under the player's registry key.
std::shared_ptr<CodecHost> MakeMarletCodecHost(std::function<void(std::string_view)> log);

}  // namespace ovix::player

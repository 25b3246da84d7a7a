#pragma once

namespace ovix::player {

// The text that tells the user why an item did not play, by the player control's error code.
const wchar_t* PlayErrorText(int code);

}  // namespace ovix::player

#pragma once

namespace ovix::player {

// The failure of an item without a url the player can open.
inline constexpr int kNoMediaUrl = 10001;
// The failure of an online item whose download control found no play address; its text is the
// control's own reason.
inline constexpr int kDownloadFailed = 10002;

// The text that tells the user why an item did not play, by the player control's error code.
const wchar_t* GetPlayErrorText(int code);

}  // namespace ovix::player

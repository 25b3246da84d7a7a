#pragma once

#include <span>

// The codec download, reported to the player's codec update.
namespace ovix::marlet {

// The version of that kind in the server's codec list, 0 when the list lacks it, -1 when the list
// cannot be had.
int CodecGetVersion(const wchar_t* kind);
// 1 when the download was requested.
int CodecCreateTask(const wchar_t* kind);
// 0 to 10000, or -1 when the download failed; also stored in *progress.
int CodecGetProgress(int* progress);
// The installer's path, cut to the buffer. 1.
int CodecGetFilename(std::span<wchar_t> buffer);
// 1, or 0 when no codec task is known.
int CodecCancelTask();

}  // namespace ovix::marlet

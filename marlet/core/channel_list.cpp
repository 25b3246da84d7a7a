#include "marlet/core/channel_list.h"

// This build has no channel-list window: it cannot be created, and the playlist behind it does
// not exist either.
namespace ovix::marlet {

HWND ChannelListCreate(HWND) {
  return nullptr;
}

int ChannelListSetPosition(int, int, int, int) {
  return 0;
}

void* ChannelListSetCallback(ChannelListCallback, void*) {
  return nullptr;
}

}  // namespace ovix::marlet

#pragma once

namespace ovix::player {

// The name under which Marlet's codec list knows the codec that a missing-codec event names; null
// for a kind outside 1 to 6.
const char* CodecKindName(int kind);

}  // namespace ovix::player

#pragma once

#include "common/interfaces/seekra.h"

namespace ovix::seekra {

// VrnSeekra: content queries by content id and lyric queries by singer and song, answered from
// the shared cache or by the content server on a worker, and reported as OnGetContent on the
// thread that called Init.
HRESULT ConstructSeekra(REFIID iid, void** out) noexcept;

}  // namespace ovix::seekra

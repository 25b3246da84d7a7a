#pragma once

#include <string>
#include <string_view>

#include "common/base/worker.h"
#include "platform/tembrox/media_graph.h"

namespace ovix::tembrox {

// Whether the address names the control's own loading animation rather than media.
bool IsLoadingAnimation(std::wstring_view source);

// A network address, which fails as unreachable rather than as a missing file.
bool IsNetworkAddress(std::wstring_view source);

// The family of the file or address, from the file's first bytes or the address's extension.
MediaFamily FamilyOf(const std::wstring& source);

// Builds the graph for a local file or an address, on a worker thread of its own apartment. A
// transport stream is first rewritten as a program stream, which the graph plays instead; a stop
// requested meanwhile gives that up.
BuildResult BuildSource(MediaGraph& graph, const std::wstring& source, const base::StopToken& stop);

}  // namespace ovix::tembrox

#pragma once

#include <windows.h>

#include <dshow.h>

#include <memory>
#include <string>

#include "common/com/ptr.h"
#include "platform/tembrox/download.h"

namespace ovix::tembrox {

// A DirectShow source filter for an http address: one output pin with IAsyncReader over a
// `Download`, so that the system's parsers read the body as it arrives and position in it. Made on
// the worker that builds the graph; `Start` blocks there until the server answers.
com::Ptr<IBaseFilter> MakeHttpSource(std::shared_ptr<Download> download, const std::wstring& url);

}  // namespace ovix::tembrox

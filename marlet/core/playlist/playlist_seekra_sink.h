#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/com/connection_point.h"
#include "common/com/ptr.h"
#include "common/interfaces/seekra.h"

namespace ovix::marlet {

// What Seekra knows of one content id: a song and its singer, or a movie's title.
struct ContentNames {
  vrnContentType type = vrnCT_Unknown;
  std::wstring title;
  std::wstring singer;
};

// The song and singer of a music object, or the title of a movie object; empty texts for anything
// else. The object stays the caller's.
ContentNames ReadContentNames(vrnContentType type, IUnknown* content);

// The panel's connection to the content-query library: its own query object, loaded from
// Seekra.dll by path, and the sink through which online answers arrive on the panel's thread. The
// sink lives inside the panel, so it counts no references.
class PlaylistSeekraSink final : public _IVrnSeekraEvents {
 public:
  // Called for each answer; the content stays Seekra's.
  using AnswerHandler =
      std::function<HRESULT(const std::wstring& cid, vrnContentType type, IUnknown* content)>;
  using LogHandler = std::function<void(const std::wstring& line)>;

  PlaylistSeekraSink() = default;
  PlaylistSeekraSink(const PlaylistSeekraSink&) = delete;
  PlaylistSeekraSink& operator=(const PlaylistSeekraSink&) = delete;
  ~PlaylistSeekraSink() { Disconnect(); }

  // Loads Seekra.dll from `folder` (ending in '\'), creates and starts a query object and advises
  // this sink. False, with the reason logged, when any step fails; a query object that was made
  // is kept then, for the cache.
  bool Connect(const std::wstring& folder, const LogHandler& log);
  // Unadvises and releases the query object.
  void Disconnect();
  void SetAnswerHandler(AnswerHandler handler) { on_answer_ = std::move(handler); }

  // Null until connected.
  IVrnSeekra* query() const { return query_.get(); }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 0; }
  // _IVrnSeekraEvents
  STDMETHODIMP OnGetContent(BSTR cid, vrnContentType type, IUnknown* content) override;

 private:
  com::Ptr<IVrnSeekra> query_;
  com::Connection connection_;
  AnswerHandler on_answer_;
};

}  // namespace ovix::marlet

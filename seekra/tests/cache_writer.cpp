// A second process of the suite, for the tests of the shared cache.
//
//   seekra_cache_writer write FOLDER PREFIX COUNT   caches PREFIX0 ... in the cache of FOLDER
//   seekra_cache_writer ask SEEKRA CID SONG         exit code 0 when the library at the path SEEKRA
//                                                   answers CID from its cache with that song

#include <cwchar>
#include <string_view>

#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/interfaces/seekra.h"
#include "seekra/content_cache.h"

namespace ovix::seekra {
namespace {

int Write(const wchar_t* folder, const wchar_t* prefix, int count) {
  ContentCache cache(folder);
  for (int i = 0; i < count; ++i) {
    const std::wstring cid = prefix + std::to_wstring(i);
    cache.AddRecord(MusicRecord{.cid = cid, .song = L"song " + cid});
  }
  return 0;
}

int Ask(const wchar_t* library, const wchar_t* cid, std::wstring_view song) {
  const auto seekra = com::CreateObjectFromDll<IVrnSeekra>(library, CLSID_VrnSeekra);
  if (!seekra || FAILED(seekra->Init())) return 3;
  vrnContentType type = vrnCT_Unknown;
  com::Ptr<IUnknown> content;
  if (seekra->QueryLocalContent(com::Bstr(cid).get(), &type, content.put()) != S_OK) return 4;
  const auto music = content.As<IVrnMusic>();
  com::Bstr answer;
  if (type != vrnCT_Music || !music || FAILED(music->GetSong(answer.put()))) return 5;
  seekra->Uninit();
  return answer.view() == song ? 0 : 6;
}

}  // namespace
}  // namespace ovix::seekra

int wmain(int argc, wchar_t** argv) {
  const ovix::com::Apartment apartment;
  const std::wstring_view mode = argc > 1 ? argv[1] : L"";
  if (mode == L"write" && argc == 5) return ovix::seekra::Write(argv[2], argv[3], _wtoi(argv[4]));
  if (mode == L"ask" && argc == 5) return ovix::seekra::Ask(argv[2], argv[3], argv[4]);
  return 2;
}

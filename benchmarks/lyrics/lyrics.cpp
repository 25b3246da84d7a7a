// The two costs that grow with what a user has heard: a look-up in the shared content cache, and a
// frame of the lyric window.

#include <string>

#include "benchmarks/measure.h"
#include "cantil/lyric_painter.h"
#include "common/com/apartment.h"
#include "common/ui/drawing.h"
#include "seekra/content_cache.h"
#include "tests/support/files.h"

namespace ovix {
namespace {

constexpr int kRuns = 7;
constexpr int kLookUps = 2000;
constexpr int kFrames = 500;

// A cache file as many look-ups have left it, written at once.
void WriteCache(const std::wstring& folder, int entries) {
  std::string xml = "<CID_RES>";
  for (int i = 0; i < entries; ++i) {
    const std::string cid = "CID" + std::to_string(i);
    xml += "<CIDRes CID=\"" + cid + "\" type=\"Music\"><cid>" + cid + "</cid><singer>S</singer>" +
           "<song>Song " + cid + "</song><mtvpreview/><tag/><album>A</album></CIDRes>";
  }
  test::WriteWholeFile(folder + L"CIDCache.xml", xml + "</CID_RES>");
}

benchmark::Runs LookUpMilliseconds(int entries) {
  const test::TemporaryFolder folder;
  WriteCache(folder.path(), entries);
  seekra::ContentCache cache(folder.path());
  cache.LookupCid(L"CID0");
  return benchmark::Repeat(kRuns, [&] {
    return benchmark::Milliseconds([&] {
      for (int i = 0; i < kLookUps; ++i) {
        if (!cache.LookupCid(L"cid" + std::to_wstring(i * 7919 % entries))) std::abort();
      }
    });
  });
}

benchmark::Runs FrameMilliseconds(int lines) {
  std::wstring text;
  for (int i = 0; i < lines; ++i) {
    text += L"[" + std::to_wstring(i / 60) + L":" + std::to_wstring(i % 60) + L".50]第 " +
            std::to_wstring(i) + L" 行 of the lyric\r\n";
  }
  cantil::LyricStore lyric;
  lyric.Parse(text);
  const cantil::LyricSettings settings;
  const cantil::LyricScene scene{lyric, settings, 17};
  const RECT client = {0, 0, 400, 300};

  const ui::ClientDc screen(nullptr);
  const ui::UniqueDc dc(CreateCompatibleDC(screen));
  const ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, 400, 300));
  const ui::ScopedSelect selection(dc.get(), bitmap);
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  description.lfHeight = -14;
  const ui::UniqueFont font = ui::MakeFont(description);
  const ui::ScopedSelect font_selection(dc.get(), font);
  // The middle of the song, where rows stand above and below.
  const uint32_t middle = lyric.TimeAt(static_cast<uint32_t>(lines / 2)) + 300;
  return benchmark::Repeat(kRuns, [&] {
    return benchmark::Milliseconds([&] {
      for (int i = 0; i < kFrames; ++i) {
        cantil::DrawPlaybackFrame(dc.get(), client, scene,
                                  cantil::PlaybackAt(lyric, middle + i, scene.pitch()));
      }
      GdiFlush();
    });
  });
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix::benchmark;
  const ovix::com::Apartment apartment;
  const Runs small_cache = ovix::LookUpMilliseconds(100);
  const Runs large_cache = ovix::LookUpMilliseconds(10000);
  Report("2000 cache look-ups among 10,000 entries (baseline: among 100)", large_cache, small_cache,
         "ms", RatioAtMost(2));
  const Runs short_lyric = ovix::FrameMilliseconds(40);
  const Runs long_lyric = ovix::FrameMilliseconds(2000);
  Report("500 frames of a 2,000-line lyric (baseline: of 40 lines)", long_lyric, short_lyric, "ms",
         RatioAtMost(1.5));
  return 0;
}

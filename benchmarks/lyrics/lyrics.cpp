// The two costs that grow with what a user has heard: a look-up in the shared content cache, and a
// frame of the lyric window.

#include <functional>
#include <memory>
#include <string>

#include "benchmarks/measure.h"
#include "cantil/lyric_painter.h"
#include "common/com/apartment.h"
#include "common/ui/drawing.h"
#include "seekra/content_cache.h"
#include "tests/support/files.h"

namespace ovix {
namespace {

constexpr int kRuns = 5;
// Many tries, since the middle of processor times settles where the least does not.
constexpr int kTries = 21;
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

// A cache of so many entries, looked up on this thread.
class Cache {
 public:
  explicit Cache(int entries) : entries_(entries) { WriteCache(folder_.path(), entries); }

  double LookUpMilliseconds() {
    return benchmark::ThreadCpuMilliseconds([&] {
      for (int i = 0; i < kLookUps; ++i) {
        if (!cache_.LookupCid(L"cid" + std::to_wstring(i * 7919 % entries_))) std::abort();
      }
    });
  }

 private:
  int entries_;
  test::TemporaryFolder folder_;
  // Made after the file is written.
  seekra::ContentCache cache_{folder_.path()};
};

// A lyric of so many lines, drawn into a bitmap of the window's size on this thread.
class Frames {
 public:
  explicit Frames(int lines);
  double DrawMilliseconds();

 private:
  cantil::LyricStore lyric_;
  const cantil::LyricSettings settings_;
  std::unique_ptr<cantil::LyricScene> scene_;
  static constexpr RECT kClient = {0, 0, 400, 300};
  ui::UniqueDc dc_;
  ui::UniqueBitmap bitmap_;
  std::unique_ptr<ui::ScopedSelect> selection_;
  ui::UniqueFont font_;
  std::unique_ptr<ui::ScopedSelect> font_selection_;
  uint32_t middle_ = 0;
};

Frames::Frames(int lines) {
  std::wstring text;
  for (int i = 0; i < lines; ++i) {
    text += L"[" + std::to_wstring(i / 60) + L":" + std::to_wstring(i % 60) + L".50]第 " +
            std::to_wstring(i) + L" 行 of the lyric\r\n";
  }
  lyric_.Parse(text);
  scene_ = std::make_unique<cantil::LyricScene>(cantil::LyricScene{lyric_, settings_, 17});
  const ui::ClientDc screen(nullptr);
  dc_.reset(CreateCompatibleDC(screen));
  bitmap_.reset(CreateCompatibleBitmap(screen, kClient.right, kClient.bottom));
  selection_ = std::make_unique<ui::ScopedSelect>(dc_.get(), bitmap_);
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  description.lfHeight = -14;
  font_ = ui::MakeFont(description);
  font_selection_ = std::make_unique<ui::ScopedSelect>(dc_.get(), font_);
  // The middle of the song, where rows stand above and below.
  middle_ = lyric_.TimeAt(static_cast<uint32_t>(lines / 2)) + 300;
}

double Frames::DrawMilliseconds() {
  return benchmark::ThreadCpuMilliseconds([&] {
    for (int i = 0; i < kFrames; ++i) {
      cantil::DrawPlaybackFrame(dc_.get(), kClient, *scene_,
                                cantil::PlaybackAt(lyric_, middle_ + i, scene_->pitch()));
    }
    GdiFlush();
  });
}

}  // namespace
}  // namespace ovix

int main() {
  using namespace ovix::benchmark;
  const ovix::com::Apartment apartment;
  const auto report = [](const char* what, const std::function<double()>& figure,
                         const std::function<double()>& baseline, double goal) {
    const TurnRuns runs = TakeTurns(ovix::kRuns, ovix::kTries, figure, baseline, Keep::kMiddleMean);
    Report(what, runs.figures, runs.baselines, "ms", RatioAtMost(goal));
  };
  ovix::Cache small_cache(100);
  ovix::Cache large_cache(10000);
  report(
      "CPU of 2000 cache look-ups among 10,000 entries (baseline: among 100)",
      [&] { return large_cache.LookUpMilliseconds(); },
      [&] { return small_cache.LookUpMilliseconds(); }, 2);
  ovix::Frames short_lyric(40);
  ovix::Frames long_lyric(2000);
  report(
      "CPU of 500 frames of a 2,000-line lyric (baseline: of 40 lines)",
      [&] { return long_lyric.DrawMilliseconds(); }, [&] { return short_lyric.DrawMilliseconds(); },
      1.5);
  return 0;
}

#pragma once

namespace ovix::marlet {

// One of the process-wide parts that `marlet_release` stops, in a fixed order, while they stay
// allocated until the library unloads. Stopping twice is harmless.
class ReleasablePart {
 public:
  virtual void UnInit() = 0;

 protected:
  ~ReleasablePart() = default;
};

// Where the parts register as they are made. Null is a part that does not exist (yet).
struct LibraryParts {
  // The catalogue databases, the chart database, the update checker (which stops the serial
  // downloader) and the download-service client.
  ReleasablePart* video_channel = nullptr;
  ReleasablePart* top_music = nullptr;
  ReleasablePart* update_thread = nullptr;
  ReleasablePart* net_downloader = nullptr;
};
LibraryParts& Parts();

// The bodies of marlet_init and marlet_release.
void MarletInit();
void MarletRelease();

}  // namespace ovix::marlet

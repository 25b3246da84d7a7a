#pragma once

#include <windows.h>

#include <string>

namespace ovix::marlet {

// What Marlet's two downloaders, the serial downloader and the HTTP getter, have in common.
class CVrnHttpDownload {
 public:
  CVrnHttpDownload() = default;
  CVrnHttpDownload(const CVrnHttpDownload&) = delete;
  CVrnHttpDownload& operator=(const CVrnHttpDownload&) = delete;
  virtual ~CVrnHttpDownload() = default;

  virtual int Start() { return 1; }
  virtual void Stop() {}

  // The window that receives the results, where the downloader posts any.
  void SetOwnerWindow(HWND window) { owner_window_ = window; }
  HWND owner_window() const { return owner_window_; }

 private:
  HWND owner_window_ = nullptr;
};

}  // namespace ovix::marlet

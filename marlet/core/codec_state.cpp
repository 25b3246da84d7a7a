#include "marlet/core/codec_state.h"

namespace ovix::marlet {

void CodecState::Reset() {
  const std::scoped_lock lock(mutex_);
  installer_path_.clear();
  progress_ = 0;
}

void CodecState::SetRunning(int progress) {
  const std::scoped_lock lock(mutex_);
  if (progress_ != kCodecDone && progress_ != kCodecFailed) progress_ = progress;
}

void CodecState::Complete(std::wstring installer_path) {
  const std::scoped_lock lock(mutex_);
  installer_path_ = std::move(installer_path);
  progress_ = kCodecDone;
}

void CodecState::Fail() {
  const std::scoped_lock lock(mutex_);
  installer_path_.clear();
  progress_ = kCodecFailed;
}

bool CodecState::final() const {
  const int progress = progress_;
  return progress == kCodecDone || progress == kCodecFailed;
}

std::wstring CodecState::installer_path() const {
  const std::scoped_lock lock(mutex_);
  return installer_path_;
}

CodecState& TheCodecState() {
  static CodecState state;
  return state;
}

}  // namespace ovix::marlet

#include "player/download/marlet_codec_host.h"

#include <cstdlib>

#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"

namespace ovix::player {
namespace {

// Marlet's installer path is at most this long.
constexpr int kInstallerPathSize = 512;
// The installed version is short text.
constexpr size_t kLongestVersionText = 20;

class MarletCodecHost : public CodecHost {
 public:
  explicit MarletCodecHost(std::function<void(std::string_view)> log) : log_(std::move(log)) {}

  void Log(std::string_view line) override { log_(line); }
  int ServerVersion(const char* kind_name) override { return codec_get_version(kind_name); }
  int LocalVersion(const wchar_t* value_name) override {
    const base::RegistryKey key =
        base::RegistryKey::Open(HKEY_LOCAL_MACHINE, base::kOvixRegistryKey);
    const std::optional<std::wstring> text = key.ReadString(value_name);
    if (!text) return 0;
    return std::atoi(base::ToNarrow(text->substr(0, kLongestVersionText)).c_str());
  }
  int CreateTask(const char* kind_name) override { return codec_create_task(kind_name); }
  int Progress() override {
    int progress = 0;
    return codec_get_progress(&progress);
  }
  std::wstring InstallerPath() override {
    wchar_t path[kInstallerPathSize] = {};
    codec_get_filenameT(path, kInstallerPathSize);
    return path;
  }
  void CancelTask() override { codec_cancel_task(); }

 private:
  std::function<void(std::string_view)> log_;
};

}  // namespace

std::shared_ptr<CodecHost> MakeMarletCodecHost(std::function<void(std::string_view)> log) {
  return std::make_shared<MarletCodecHost>(std::move(log));
}

}  // namespace ovix::player

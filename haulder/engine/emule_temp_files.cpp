#include "haulder/engine/emule_temp_files.h"

namespace ovix::haulder {
namespace {

// Runs the plain or the configuration form of a question; both take the same texts.
template <class Plain, class WithConfiguration>
int32_t Ask(const EMuleTempFile& file, const std::wstring& configuration_path, Plain plain,
            WithConfiguration with_configuration) {
  const EngineText link(file.link);
  const EngineText folder(file.folder);
  const EngineText name(file.name);
  if (configuration_path.empty())
    return plain(link.data(), link.size(), folder.data(), folder.size(), name.data(), name.size());
  const EngineText configuration(configuration_path);
  return with_configuration(link.data(), link.size(), folder.data(), folder.size(),
                            configuration.data(), configuration.size(), name.data(), name.size());
}

}  // namespace

int32_t EMuleTempFileExists(const DownloadEngineTable& engine, const EMuleTempFile& file,
                            const std::wstring& configuration_path) {
  return Ask(file, configuration_path, OVIX_ENGINE(engine, is_emule_temp_file_exist),
             OVIX_ENGINE(engine, is_emule_temp_file_exist2));
}

int32_t DeleteEMuleTempFiles(const DownloadEngineTable& engine, const EMuleTempFile& file,
                             const std::wstring& configuration_path) {
  return Ask(file, configuration_path, OVIX_ENGINE(engine, delete_emule_temp_files),
             OVIX_ENGINE(engine, delete_emule_temp_files2));
}

}  // namespace ovix::haulder

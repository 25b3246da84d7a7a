#pragma once

#include <cstdint>
#include <string>

#include "haulder/engine/download_engine.h"

namespace ovix::haulder {

// The three texts by which the engine finds what an ed2k download left behind: its link, the
// folder it saves into and the file's name.
struct EMuleTempFile {
  std::wstring link;
  std::wstring folder;
  std::wstring name;
};

// The engine's answer, nonzero when the temporary files are there. With a client's eMule
// configuration folder the engine is asked in the form that takes it.
int32_t EMuleTempFileExists(const DownloadEngineTable& engine, const EMuleTempFile& file,
                            const std::wstring& configuration_path);
// Nonzero when the engine deleted them.
int32_t DeleteEMuleTempFiles(const DownloadEngineTable& engine, const EMuleTempFile& file,
                             const std::wstring& configuration_path);

}  // namespace ovix::haulder

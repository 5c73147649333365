/*
 * Finds and opens the program's shared-object modules: programModuleFiles lists the candidate
 * paths in the order they are tried, and openProgramModule passes each to dlopen, returning the
 * first handle and collecting one reason per path that failed.
 */
#include "platform/files/program_module.h"

#include <dlfcn.h>

namespace svx {

namespace fs = std::filesystem;

std::vector<fs::path> programModuleFiles(std::string_view file) {
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe only the installed path is tried.
  if (!ec && program.has_parent_path()) files.push_back(program.parent_path() / ".." / SVX_MODULE_SUBDIR / file);
  files.push_back(fs::path(SVX_MODULE_DIR_INSTALLED) / file);
  return files;
}

void* openProgramModule(std::string_view file, std::string* why) {
  std::string reasons;
  for (const fs::path& path : programModuleFiles(file)) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      reasons += (reasons.empty() ? "" : "; ") + path.string() + ": no such file";
      continue;
    }
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* error = dlerror();
    // Reasons are joined with "; " so `why` names every path tried.
    reasons += (reasons.empty() ? "" : "; ") + std::string(error ? error : path.string() + ": cannot be loaded");
  }
  if (why) *why = reasons;
  return nullptr;
}

}  // namespace svx

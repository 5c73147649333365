// The program's modules: shared objects in lib/sorvanelix that it loads with
// dlopen when first needed (the renderer, the AT-SPI bridge), so that a
// script that needs none of them maps none of their libraries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace svx {

// Where module `file` is looked for: in lib/sorvanelix beside the program's
// folder (a build tree, a moved installation), then below the configured
// prefix.
std::vector<std::filesystem::path> programModuleFiles(std::string_view file);

// The first of those that opens (RTLD_NOW, RTLD_LOCAL), or null with why
// none did in `why`.
void* openProgramModule(std::string_view file, std::string* why = nullptr);

}  // namespace svx

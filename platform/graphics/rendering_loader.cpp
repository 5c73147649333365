// The rendering module of the script host: sorvanelix-render.so, loaded the
// first time a script draws, measures text or decodes an image file, and
// kept until the process ends (its libraries keep global state: the font
// map, the image loaders).
#include <dlfcn.h>

#include <string>

#include "platform/automation/error.h"
#include "platform/files/program_module.h"
#include "platform/graphics/rendering.h"

namespace svx {

RenderingModule& rendering() {
  static RenderingModule* const module = [] {
    std::string why;
    void* handle = openProgramModule(kRenderingModuleFile, &why);
    auto entry = handle ? reinterpret_cast<RenderingModuleEntry>(dlsym(handle, kRenderingModuleEntry)) : nullptr;
    if (handle && !entry) why = std::string(kRenderingModuleFile) + " has no " + kRenderingModuleEntry;
    RenderingModule* found = entry ? entry() : nullptr;
    if (!found) raise(err::ErrorLoadingDll, u"The renderer could not be loaded: " + utf16(why));
    return found;
  }();
  return *module;
}

}  // namespace svx

// The rendering module linked into the program (every program but the
// script host, which loads it: rendering_loader.cpp).
#include "platform/graphics/rendering.h"

extern "C" svx::RenderingModule* svx_rendering_module();

namespace svx {

RenderingModule& rendering() { return *svx_rendering_module(); }

}  // namespace svx

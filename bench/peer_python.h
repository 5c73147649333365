// The Python that the benchmarks' peers run: the one named by
// SVX_BENCH_PYTHON, else the distribution's /usr/bin/python3 where it
// exists, else python3 on the PATH.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace svx::bench {

inline std::string peerPython() {
  if (const char* named = std::getenv("SVX_BENCH_PYTHON"); named && *named) return named;
  if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return "python3";
}

}  // namespace svx::bench

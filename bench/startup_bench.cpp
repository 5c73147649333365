// Start-up, whole process: the script host running an empty script against
// Python running `pass`, the Python named by SVX_BENCH_PYTHON, else
// /usr/bin/python3 where it exists, else python3 on the PATH. Each
// iteration starts the program and waits for its end; forty of them, as a
// start-up is long and its time varies on a busy machine.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peer_python.h"

extern char** environ;

namespace {

// Runs `argv` to its end; false when it could not start or failed.
bool run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HostRunsAnEmptyScript(benchmark::State& state) {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  char pattern[] = "/tmp/svx-startup-XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("mkdtemp failed");
  const std::filesystem::path folder = pattern, script = folder / "empty.js";
  std::ofstream(script).close();
  for (auto _ : state)
    if (!run({(bin / "sorvanelix-script").string(), script.string()})) {
      state.SkipWithError("the host failed");
      break;
    }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HostRunsAnEmptyScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_PythonPass(benchmark::State& state) {
  for (auto _ : state)
    if (!run({svx::bench::peerPython(), "-c", "pass"})) {
      state.SkipWithError("python3 is not available");
      break;
    }
}
BENCHMARK(BM_PythonPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();

// Start-up, whole process: the script host as a user runs it (the built
// program beside this benchmark, an empty script file, no screen: SVX_DISPLAY
// and DISPLAY unset) against Python running `pass`, the Python named by
// SVX_BENCH_PYTHON, else /usr/bin/python3 where it exists, else python3 on
// the PATH. Each iteration starts both programs in turn, each waited for to
// its end, the one that goes first alternating, so that a machine whose load
// drifts touches both alike. The benchmark's time is the host's (manual
// time); its counter "python_ns" is the median of Python's, and "per_python"
// the median of the host's time over Python's, pair by pair.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peer_python.h"

extern char** environ;

namespace {

// The environment without the variables that `drop` names.
std::vector<char*> environmentWithout(std::initializer_list<std::string_view> drop) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    if (std::none_of(drop.begin(), drop.end(), [&](std::string_view name) {
          return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
        }))
      env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Runs `argv` to its end: the seconds it took, or -1 when it could not start
// or failed.
double run(std::vector<std::string> argv, char** env) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void HostStartup(benchmark::State& state) {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  char pattern[] = "/tmp/svx-startup-XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("mkdtemp failed");
  const std::filesystem::path folder = pattern, script = folder / "empty.js";
  std::ofstream(script).close();
  const std::vector<std::string> host{(bin / "sorvanelix-script").string(), script.string()};
  const std::vector<std::string> python{svx::bench::peerPython(), "-c", "pass"};
  std::vector<char*> hostEnvironment = environmentWithout({"SVX_DISPLAY", "DISPLAY"});
  std::vector<double> pythonTimes, ratios;
  bool hostFirst = true;
  for (auto _ : state) {
    double own = -1, peer = -1;
    if (hostFirst) {
      own = run(host, hostEnvironment.data());
      peer = run(python, environ);
    } else {
      peer = run(python, environ);
      own = run(host, hostEnvironment.data());
    }
    hostFirst = !hostFirst;
    if (own < 0 || peer < 0) {
      state.SkipWithError(own < 0 ? "the host failed" : "python3 is not available");
      break;
    }
    state.SetIterationTime(own);
    pythonTimes.push_back(peer);
    ratios.push_back(own / peer);
  }
  std::filesystem::remove_all(folder);
  if (ratios.empty()) return;
  state.counters["python_ns"] = median(pythonTimes) * 1e9;
  state.counters["per_python"] = median(ratios);
}
BENCHMARK(HostStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace

BENCHMARK_MAIN();

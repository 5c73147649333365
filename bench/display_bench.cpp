// The display under a private Xvfb: from ShowModal to the window's first
// frame on the screen, from a click injected through XTest to the button's
// Click event, and the memory a control holds once it is drawn there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/dialog_form.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/message_loop.h"
#include "platform/display/x11_display.h"
#include "platform/forms/command_button.h"
#include "platform/forms/text_box.h"
#include "tests/display/xvfb_fixture.h"

namespace {

using namespace svx;

struct XScreen {
  svx::testing::Xvfb xvfb;
  std::unique_ptr<svx::testing::Person> person;
  X11Display* x11 = nullptr;
  std::string why = "Xvfb is not available";

  // Large enough for the memory benchmark's form, whole on the screen.
  XScreen() : xvfb("2048x1536x24") {
    if (!xvfb.running()) return;
    Clock::useRealTime();
    auto d = X11Display::connect(xvfb.name().c_str(), &why);
    if (!d) return;
    x11 = d.get();
    setDisplay(std::move(d));
    person = std::make_unique<svx::testing::Person>(xvfb.name());
  }
  ~XScreen() { setDisplay(nullptr); }
};

XScreen& screenOnce() {
  static XScreen s;
  return s;
}

// Serves the loop until `done` holds or `ms` of real time passed, and says
// whether it holds. A timer wakes the wait now and then: without one the
// loop sleeps until the server says something, and a picture like the last
// one puts no frame on the window.
bool serveUntil(const std::function<bool()>& done, int ms) {
  const int64_t until = Clock::nowMs() + ms;
  const UINT_PTR timer = SetTimer(0, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {});
  messageLoop().runModalLoop([&] { return done() || Clock::nowMs() > until; });
  KillTimer(0, timer);
  return done();
}

// Loads a shown element of a family, as a script does.
Control& add(DialogForm& form, BStrView family) {
  Variant n, d;
  std::vector<Variant> refs{Variant::missing(), Variant::byRef(n), Variant::byRef(d)};
  const auto index = static_cast<int16_t>(form.invoke(BStr(u"Load") + BStr(family), InvokeKind::Method, refs).asI4());
  Control& c = form.control(family, index);
  c.setVisible(true);
  return c;
}

Ref<DialogForm> sampleForm(int16_t& clicks) {
  auto form = makeRef<DialogForm>();
  form->load();
  form->setCaption(u"Benchmark");
  for (int i = 0; i < 5; ++i) add(*form, u"Text").move(240, 240 + i * 400, 2400, 315);
  auto& ok = dynamic_cast<CommandButton&>(add(*form, u"Command"));
  ok.move(240, 2400, 1200, 375);
  ok.setCaption(u"OK");
  form->connect(std::make_shared<FunctionSink>([&clicks](Object&, const EventInfo& ev, std::span<Variant>) {
    if (ev.name == u"CommandClick") ++clicks;
  }));
  return form;
}

void BM_ShowModalToFirstFrame(benchmark::State& state) {
  XScreen& s = screenOnce();
  if (!s.x11) return state.SkipWithError(s.why.c_str());
  int16_t clicks = 0;
  Ref<DialogForm> form = sampleForm(clicks);
  for (auto _ : state) {
    const uint64_t before = s.x11->framesPainted();
    messageLoop().setIdleHook([&] {
      if (s.x11->framesPainted() > before) form->hide();
      return false;
    });
    form->show(true);
    state.PauseTiming();
    s.x11->pump();  // the hidden window leaves the screen
    state.ResumeTiming();
  }
  messageLoop().setIdleHook({});
}
BENCHMARK(BM_ShowModalToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_InjectedClickToClickEvent(benchmark::State& state) {
  XScreen& s = screenOnce();
  if (!s.x11) return state.SkipWithError(s.why.c_str());
  int16_t clicks = 0;
  Ref<DialogForm> form = sampleForm(clicks);
  form->show(false);
  const HWND h = form->hWnd();
  if (!serveUntil([&] { return s.x11->viewable(h) && s.x11->framesPainted() > 0; }, 10000))
    return state.SkipWithError("the form's window showed no frame within 10 s");
  const auto [x, y] = s.person->origin(s.x11->windowOf(h));
  s.person->moveTo(x + 56, y + 172);
  for (auto _ : state) {
    const int16_t before = clicks;
    s.person->press(1);
    s.person->release(1);
    messageLoop().runModalLoop([&] { return clicks != before; });
    // Two clicks in a row would be a double click.
    state.PauseTiming();
    Clock::advance(1);
    s.person->moveTo(x + 57 + (clicks % 2) * 5, y + 172);
    state.ResumeTiming();
  }
  form->hide();
}
BENCHMARK(BM_InjectedClickToClickEvent)->Unit(benchmark::kMicrosecond);

// A process's anonymous memory (its heap and private maps), in bytes; -1
// when it cannot be read.
int64_t anonymousBytes(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  while (in >> key) {
    if (key == "Anonymous:") {
      int64_t kb = -1;
      in >> kb;
      return kb * 1024;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

// What N controls of a family hold once they are drawn on a shown form, in
// bytes per control: the growth of this process's anonymous memory, and of
// the server's, from the shown empty form to the frame that shows them. This
// process's is read after its freed memory went back to the system, the
// server's once it has handled every request sent so far (it shrinks the
// buffer of a large image at the next request).
struct Held {
  double client = 0, server = 0;
};

constexpr int kColumns = 20, kRows = 10, kSide = 1500;  // 100 x 100 pixels each

std::optional<Held> heldPerControl(XScreen& s, BStrView family, std::string& error) {
  auto form = makeRef<DialogForm>();
  form->load();
  form->setCaption(u"Memory");
  form->move(0, 0, kColumns * kSide + 300, kRows * kSide + 800);
  form->show(false);
  const HWND h = form->hWnd();
  struct Unload {
    Ref<DialogForm>& form;
    XScreen& s;
    ~Unload() {
      form->unload();
      form.reset();
      s.x11->pump();
    }
  } unload{form, s};
  if (!serveUntil([&] { return s.x11->viewable(h) && s.x11->framesPainted() > 0; }, 10000)) {
    error = "the form's window showed no frame within 10 s";
    return std::nullopt;
  }
  const auto read = [&s] {
    malloc_trim(0);
    s.person->sync();
    return std::array<int64_t, 2>{anonymousBytes(getpid()), anonymousBytes(s.xvfb.pid())};
  };
  const auto before = read();
  const uint64_t frames = s.x11->framesPainted();
  for (int i = 0; i < kColumns * kRows; ++i)
    add(*form, family).move(i % kColumns * kSide, i / kColumns * kSide, kSide, kSide);
  // Loaded between two pumps, they are all in the next frame.
  if (!serveUntil([&] { return s.x11->framesPainted() > frames; }, 10000)) {
    error = "no frame showed the loaded controls within 10 s";
    return std::nullopt;
  }
  const auto after = read();
  if (before[0] < 0 || after[0] < 0 || before[1] < 0 || after[1] < 0) {
    error = "cannot read /proc/<pid>/smaps_rollup";
    return std::nullopt;
  }
  constexpr double n = kColumns * kRows;
  return Held{static_cast<double>(after[0] - before[0]) / n, static_cast<double>(after[1] - before[1]) / n};
}

// Picture boxes beside labels and text boxes of the same size, in turn;
// the families' order turns from one iteration to the next. Counters: bytes
// per control of each family, in this process and in the server.
void BM_MemoryPerControlOnX11(benchmark::State& state) {
  XScreen& s = screenOnce();
  if (!s.x11) return state.SkipWithError(s.why.c_str());
  constexpr std::array<std::pair<BStrView, const char*>, 3> families{
      {{u"PictureCtrl", "picture"}, {u"Label", "label"}, {u"Text", "text"}}};
  std::string error;
  // Fonts, glyphs and the first frames' buffers are made once in a process.
  static bool warm = false;
  for (const auto& [family, name] : families)
    if (!warm && !heldPerControl(s, family, error)) return state.SkipWithError(error.c_str());
  warm = true;
  std::array<Held, 3> sum{};
  int64_t round = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < families.size(); ++k) {
      const size_t f = (k + static_cast<size_t>(round)) % families.size();
      const auto held = heldPerControl(s, families[f].first, error);
      if (!held) return state.SkipWithError(error.c_str());
      sum[f].client += held->client;
      sum[f].server += held->server;
    }
    ++round;
  }
  for (size_t f = 0; f < families.size(); ++f) {
    state.counters[std::string(families[f].second) + "_bytes"] = sum[f].client / static_cast<double>(round);
    state.counters[std::string(families[f].second) + "_server_bytes"] = sum[f].server / static_cast<double>(round);
  }
}
BENCHMARK(BM_MemoryPerControlOnX11)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A person typing Japanese through a real input method (uim's XIM server
// with its Anthy engine, started privately on the test's Xvfb): the romaji
// typed are composed at the text box's caret, converted, and committed as
// typed characters. Without a server running, keys type as they always do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/text_box.h"
#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t XK_Return = 0xff0d, XK_Shift_L = 0xffe1;
constexpr const char* kLocale = "ja_JP.UTF-8";

bool localeGenerated() {
  std::string names;
  if (FILE* p = popen("locale -a 2>/dev/null", "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) names += buf;
    pclose(p);
  }
  return names.find("ja_JP.utf8") != std::string::npos;
}

// uim and its engine take the home folder from the password entry, not from
// HOME: in the child, the test's folder is mounted over that entry's folder,
// in a mount namespace of the child's own (and, for a user who may not make
// one, a user namespace too), so that nothing is written to the real one.
bool homeOnlyIn(const std::string& folder) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  const passwd* entry = getpwuid(uid);
  if (!entry || !entry->pw_dir) return false;
  const std::string home = entry->pw_dir;
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto write = [](const char* file, const std::string& text) {
      const int fd = open(file, O_WRONLY);
      if (fd < 0) return false;
      const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      close(fd);
      return ok;
    };
    write("/proc/self/setgroups", "deny");
    if (!write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
      return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(folder.c_str(), home.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// uim's XIM server on a display, with a home folder of its own; up once it
// announces itself on the root window (XIM_SERVERS).
class UimServer {
 public:
  UimServer(const std::string& display, Person& person) {
    std::string folder = (fs::temp_directory_path() / "svx-uim-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    home_ = folder;
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (!homeOnlyIn(folder)) _exit(126);
      setenv("HOME", folder.c_str(), 1);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("LANG", kLocale, 1);
      setenv("LC_ALL", kLocale, 1);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("uim-xim", "uim-xim", "--engine=anthy", static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    const uint32_t server = person.atom("@server=uim");
    running_ = eventually(
        [&] {
          for (uint32_t a : person.values(person.root(), "XIM_SERVERS"))
            if (a == server) return true;
          return false;
        },
        10000);
  }
  ~UimServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
  std::string home_;
};

class X11InputMethod : public X11DisplayTest {
 protected:
  void SetUp() override {
    if (!WindowManager::installed("uim-xim") || !localeGenerated())
      GTEST_SKIP() << "uim-xim or the " << kLocale << " locale is not installed";
    X11DisplayTest::SetUp();
    for (const char* name : {"XMODIFIERS", "LANG", "LC_ALL"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      else saved_.emplace_back(name, std::nullopt);
    setenv("XMODIFIERS", "@im=uim", 1);
    setenv("LANG", kLocale, 1);
    setenv("LC_ALL", kLocale, 1);
  }
  void TearDown() override {
    X11DisplayTest::TearDown();
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }
  std::u16string keyPresses() const {
    std::u16string out;
    for (const auto& e : events)
      if (e.name == u"TextKeyPress") out.push_back(static_cast<char16_t>(toI2(e.args.at(1))));
    return out;
  }
  int count(BStrView name) const {
    int n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  // Stopped after the display closed (after TearDown).
  std::optional<UimServer> uim;
};

TEST_F(X11InputMethod, JapaneseIsComposedAtTheCaretAndCommittedAsTypedCharacters) {
  attach();
  form->move(3000, 1500, 6000, 3000);
  auto& box = add<TextBox>(u"Text", 150, 150, 4500, 315);
  Ref<TextBox> keep(&box);
  box.setText({});
  std::u16string composed;
  RasterImage plain, composing;
  // The form's loop is kept busy at a key's release (a KeyUp event) until
  // the person has typed on: the keys typed meanwhile come to it together.
  std::atomic<bool> holding{false}, held{false}, typedOn{false};
  onEvent = [&](BStrView name) {
    if (name != u"TextKeyUp" || !holding.exchange(false)) return;
    held = true;
    eventually([&] { return typedOn.load(); });
  };
  act([&] {
    const uint32_t w = clickIntoTheForm();
    if (!w) return;
    // No server yet: the keys type as they always do.
    person->type(u"ab");
    if (!eventually([&] { return count(u"TextChange") >= 2; })) return;
    plain = person->pixels(w, 392, 172);
    uim.emplace(xvfb.name(), *person);
    if (!uim->running() || !eventually([&] { return x11->inputMethodTakesKeys(form->hWnd()); }, 10000)) return;
    // Shift+Space turns the engine on; romaji are composed as kana. The
    // server sends back the Shift, which it does not take, and the Space
    // comes before the program has read it back.
    holding = true;
    person->key(XK_Shift_L);
    if (!eventually([&] { return held.load(); })) return;
    person->key(' ', {XK_Shift_L});
    typedOn = true;
    // The first romaji composed says the engine is on before the rest come.
    person->type(u"n");
    if (!eventually([&] { return x11->composition(form->hWnd()) == u"n"; })) return;
    person->type(u"ihon");
    eventually([&] { return x11->composition(form->hWnd()) == u"\u306b\u307bn"; });
    composed = x11->composition(form->hWnd());
    composing = person->pixels(w, 392, 172);
    person->key(' ');  // converts
    person->key(XK_Return);  // commits
    eventually([&] { return count(u"TextKeyPress") >= 4; });
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(composed, u"\u306b\u307bn");
  // The composition was drawn in the box.
  EXPECT_NE(plain, composing);
  EXPECT_EQ(box.text(), u"ab\u65e5\u672c");
  EXPECT_EQ(keyPresses(), u"ab\u65e5\u672c");
  // A Change for each typed character, one for the committed word.
  EXPECT_EQ(count(u"TextChange"), 3);
}

}  // namespace
}  // namespace svx::testing

// sorvanelix-print-helper: holds the conversations of the printing layer
// with the print scheduler (CUPS, through libcups). The printing layer
// starts it once and sends it one request at a time on its standard input;
// each answer goes to its standard output (print_wire.h). It ends when its
// input ends or its parent goes; the parent kills it when an answer is late.
//
// The requests that only read (list, capabilities) share one connection to
// the scheduler while its address and the caller's settings stay the same.
//
// A submission answers twice: "created" with the job's id as soon as the
// scheduler has made the job, then the outcome. A parent that loses the
// helper after the first asks ("confirm") whether the document arrived.
// For tests, SVX_PRINT_HELPER_FAULT ends the helper (SIGKILL, as a kill from
// outside would) in a submission: "before-document" once the job is made,
// "after-document" once the scheduler has taken the document.
//
// libcups keeps the server and the encryption per thread (set for each
// request) and reads the home folder (whose saved options apply) once per
// thread: a request whose home folder differs from the first runs on a
// thread of its own.
#include <cups/cups.h>
#include <cups/ppd.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/print/print_wire.h"

namespace {

using svx::print_wire::Record;

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using HttpPtr = std::unique_ptr<http_t, HttpClose>;

struct DestsFree {
  int count;
  void operator()(cups_dest_t* d) const { cupsFreeDests(count, d); }
};

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};

struct IppFree {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using IppPtr = std::unique_ptr<ipp_t, IppFree>;

// A request that cannot be answered: its words go back as "failed".
struct Failure {
  std::string text;
};

std::string withReason(std::string what) {
  if (const char* reason = cupsLastErrorString(); reason && *reason) what += std::string(": ") + reason;
  return what;
}

// The queue of a destination name ("queue" or "queue/instance") and its instance.
std::pair<std::string, std::string> split(std::string_view destination) {
  const auto slash = destination.find('/');
  if (slash == std::string_view::npos) return {std::string(destination), {}};
  return {std::string(destination.substr(0, slash)), std::string(destination.substr(slash + 1))};
}

// A new connection to the scheduler of the request's settings. Reads and
// writes have no deadline of libcups's own (which polls the socket before
// every read of the answer, a byte at a time): the parent kills the helper
// that has not answered by its deadline.
HttpPtr connect(const Record& rq) {
  const int timeoutMs = std::atoi(std::string(rq.get("timeout")).c_str());
  return HttpPtr(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              timeoutMs > 0 ? timeoutMs : 5000, nullptr));
}

// The connection kept between the requests that only read (list,
// capabilities) while the scheduler and the caller's settings (address,
// port, encryption, home folder) stay the same. One the scheduler has
// closed meanwhile (it has something to read: the end) is made anew.
class KeptConnection {
 public:
  // The connection for `rq`; null when the scheduler cannot be reached.
  http_t* open(const Record& rq) {
    std::string key;
    for (const char* field : {"server", "port", "encryption", "home"})
      key.append(rq.has(field) ? std::string(rq.get(field)) : "\x01").push_back('\0');
    if (!http_ || key != key_ || !idle(http_.get())) {
      http_.reset();
      http_ = connect(rq);
      key_ = std::move(key);
    }
    return http_.get();
  }

 private:
  static bool idle(http_t* http) {
    pollfd p{httpGetFd(http), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) == 0;
  }

  HttpPtr http_;
  std::string key_;
};

KeptConnection& kept() {
  static KeptConnection connection;
  return connection;
}

std::unique_ptr<cups_dest_t, DestFree> namedDest(http_t* http, std::string_view destination) {
  const auto [queue, instance] = split(destination);
  return std::unique_ptr<cups_dest_t, DestFree>(
      cupsGetNamedDest(http, queue.c_str(), instance.empty() ? nullptr : instance.c_str()));
}

// Names the queue as the request's printer-uri.
void addPrinterUri(ipp_t* rq, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.c_str());
  ippAddString(rq, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
}

// The printer's attributes of those named, asked of the scheduler.
IppPtr printerAttributes(http_t* http, const std::string& queue, const std::vector<const char*>& names) {
  ipp_t* rq = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  addPrinterUri(rq, queue);
  ippAddStrings(rq, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                nullptr, names.data());
  return IppPtr(cupsDoRequest(http, rq, "/"));
}

// The scheduler's words on the state of each queue (printer-state-message)
// by queue name, all in one request.
std::map<std::string, std::string> stateMessages(http_t* http) {
  ipp_t* rq = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const names[] = {"printer-name", "printer-state-message"};
  ippAddStrings(rq, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, names);
  const IppPtr answer(cupsDoRequest(http, rq, "/"));
  std::map<std::string, std::string> out;
  if (!answer) return out;
  std::string name, message;
  // A printer's attributes are a group; a nameless attribute separates them.
  auto endOfPrinter = [&] {
    if (!name.empty() && !message.empty()) out[name] = message;
    name.clear();
    message.clear();
  };
  for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a; a = ippNextAttribute(answer.get())) {
    const char* n = ippGetName(a);
    if (!n || ippGetGroupTag(a) != IPP_TAG_PRINTER) {
      endOfPrinter();
      continue;
    }
    const char* v = ippGetString(a, 0, nullptr);
    if (std::strcmp(n, "printer-name") == 0) name = v ? v : "";
    else if (std::strcmp(n, "printer-state-message") == 0) message = v ? v : "";
  }
  endOfPrinter();
  return out;
}

// The queues and their instances in the scheduler's order: per destination
// a "dest" field followed by its "default", "state", "accepting" (0 for a
// queue that refuses jobs), "message", "model", "location" and "comment".
Record list(const Record& rq) {
  Record out;
  http_t* http = kept().open(rq);
  if (!http) {
    out.add("status", "unreachable");
    return out;
  }
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  std::unique_ptr<cups_dest_t, DestsFree> owned(dests, DestsFree{count});
  out.add("status", "done");
  // The scheduler's own words come only with a request of their own: asked
  // only when a queue is not simply idle and taking jobs.
  auto refuses = [](const cups_dest_t& d) {
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
    return accepting && std::strcmp(accepting, "false") == 0;
  };
  std::map<std::string, std::string> messages;
  for (int i = 0; i < count; ++i) {
    const char* state = cupsGetOption("printer-state", dests[i].num_options, dests[i].options);
    const char* reasons = cupsGetOption("printer-state-reasons", dests[i].num_options, dests[i].options);
    if ((state && std::strcmp(state, "5") == 0) || (reasons && *reasons && std::strcmp(reasons, "none") != 0) ||
        refuses(dests[i])) {
      messages = stateMessages(http);
      break;
    }
  }
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    auto option = [&](const char* name) {
      const char* v = cupsGetOption(name, d.num_options, d.options);
      return std::string(v ? v : "");
    };
    std::string name = d.name ? d.name : "";
    if (d.instance) name += std::string("/") + d.instance;
    out.add("dest", name);
    out.add("default", d.is_default ? "1" : "0");
    const std::string state = option("printer-state");
    out.add("state", state);
    out.add("accepting", refuses(d) ? "0" : "1");
    std::string reasons = option("printer-state-reasons");
    if (reasons == "none") reasons.clear();
    std::string message;
    if (state == "5" || !reasons.empty() || refuses(d))
      if (const auto it = messages.find(d.name ? d.name : ""); it != messages.end()) message = it->second;
    out.add("message", message.empty() ? reasons : message);
    out.add("model", option("printer-make-and-model"));
    out.add("location", option("printer-location"));
    out.add("comment", option("printer-info"));
  }
  return out;
}

// Sizes are hundredths of a millimetre.
struct Size {
  int width = 0, length = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool known = false;
};

bool near(int a, int b) { return std::abs(a - b) <= 100; }

Size sizeOfName(const char* name) {
  Size s;
  pwg_media_t* m = pwgMediaForPWG(name);
  if (!m) m = pwgMediaForLegacy(name);
  if (!m) m = pwgMediaForPPD(name);
  if (m && m->width > 0 && m->length > 0) {
    s.width = m->width;
    s.length = m->length;
    s.known = true;
  }
  return s;
}

int member(ipp_t* col, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(col, name, IPP_TAG_INTEGER);
  return a ? ippGetInteger(a, 0) : 0;
}

Size sizeOfCollection(ipp_t* col) {
  Size s;
  ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
  if (!size) return s;
  ipp_t* dims = ippGetCollection(size, 0);
  s.width = member(dims, "x-dimension");
  s.length = member(dims, "y-dimension");
  s.left = member(col, "media-left-margin");
  s.top = member(col, "media-top-margin");
  s.right = member(col, "media-right-margin");
  s.bottom = member(col, "media-bottom-margin");
  s.known = s.width > 0 && s.length > 0;
  return s;
}

std::string paperField(const std::string& name, const Size& s) {
  return name + '\t' + std::to_string(s.width) + '\t' + std::to_string(s.length) + '\t' + std::to_string(s.left) +
         '\t' + std::to_string(s.top) + '\t' + std::to_string(s.right) + '\t' + std::to_string(s.bottom);
}

std::string lowerAlnum(std::string_view s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether a PPD choice's name (lowered, letters and digits) says grey output.
bool namesGrey(const std::string& name) {
  return name.find("gray") != std::string::npos || name.find("grey") != std::string::npos ||
         name.find("mono") != std::string::npos || name.find("black") != std::string::npos;
}

// Whether a PPD's InputSlot choice is the scheduler's media-source keyword
// (the scheduler names a choice such as "Tray1" tray-1, "Upper" top).
bool sameSource(std::string_view keyword, std::string_view choice) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"upper", "top"}, {"lower", "bottom"}, {"manualfeed", "manual"}, {"mp", "manual"}, {"multipurpose", "by-pass-tray"},
      {"largecapacity", "large-capacity"}, {"auto", "auto"}, {"envelope", "envelope"}};
  const std::string c = lowerAlnum(choice);
  for (const auto& [ppd, ipp] : kNamed)
    if (c == ppd && keyword == ipp) return true;
  return c == lowerAlnum(keyword);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct PpdClose {
  void operator()(ppd_file_t* p) const { ppdClose(p); }
};
using PpdPtr = std::unique_ptr<ppd_file_t, PpdClose>;

// The PPD of the queue's driver; null for a queue without one.
PpdPtr queuePpd(http_t* http, const std::string& queue) {
  time_t modified = 0;
  char path[1024] = "";
  if (cupsGetPPD3(http, queue.c_str(), &modified, path, sizeof path) != HTTP_STATUS_OK) return nullptr;
  PpdPtr ppd(ppdOpenFile(path));
  ::unlink(path);
  return ppd;
}

// A choice of the driver's print quality option (OutputMode, StpQuality,
// ...) or of its Resolution: the quality it stands for by its name (3
// draft, 4 normal, 5 high, 0 none, e.g. a manual control or a resolution)
// and the resolution its code sets (the keyword's where the code sets
// none: a Resolution keyword may be made unique, "601x600dpi" for 600).
struct DriverChoice {
  std::string option, choice;
  int quality = 0;
  int x = 0, y = 0;
  bool grey = false, colour = false;  // named for one kind of output only
  bool isDefault = false;
};

// The drivers' print quality options, the first a PPD has being its one.
constexpr const char* kQualityOptions[] = {"OutputMode", "StpQuality", "cupsPrintQuality", "PrintoutMode"};

int qualityNamed(std::string_view choice) {
  const std::string c = lowerAlnum(choice);
  auto has = [&](std::initializer_list<const char*> words) {
    return std::ranges::any_of(words, [&](const char* w) { return c.find(w) != std::string::npos; });
  };
  if (has({"draft", "fast", "economy"})) return 3;
  if (has({"best", "high", "photo", "fine", "max", "super", "ultra"})) return 5;
  if (has({"normal", "standard", "medium"})) return 4;
  return 0;
}

// The resolution of a keyword such as "600dpi" or "720x360dpi".
bool dpiOf(const char* keyword, int& x, int& y) {
  if (std::sscanf(keyword, "%dx%ddpi", &x, &y) == 2) return true;
  if (std::sscanf(keyword, "%ddpi", &x) != 1) return false;
  y = x;
  return true;
}

// The choices of the option, in the PPD's order; none without it. `quality`
// tells whether they name qualities.
std::vector<DriverChoice> choicesOf(ppd_option_t* option, bool quality) {
  std::vector<DriverChoice> out;
  if (!option) return out;
  for (int i = 0; i < option->num_choices; ++i) {
    const ppd_choice_t& c = option->choices[i];
    DriverChoice q{option->keyword, c.choice, quality ? qualityNamed(c.choice) : 0};
    const char* res = c.code ? std::strstr(c.code, "/HWResolution") : nullptr;
    if (!res || (std::sscanf(res, "/HWResolution [%d %d]", &q.x, &q.y) != 2 &&
                 std::sscanf(res, "/HWResolution[%d %d]", &q.x, &q.y) != 2))
      if (quality || !dpiOf(c.choice, q.x, q.y)) q.x = q.y = 0;
    const std::string name = lowerAlnum(c.choice);
    q.grey = namesGrey(name);
    q.colour = name.find("rgb") != std::string::npos || name.find("color") != std::string::npos ||
               name.find("colour") != std::string::npos || name.find("cmyk") != std::string::npos;
    q.isDefault = option->defchoice == std::string_view(c.choice);
    out.push_back(std::move(q));
  }
  return out;
}

// The driver's print quality choices.
std::vector<DriverChoice> qualityChoices(ppd_file_t* ppd) {
  ppd_option_t* option = nullptr;
  for (const char* name : kQualityOptions)
    if (ppd && (option = ppdFindOption(ppd, name))) break;
  return choicesOf(option, true);
}

// The driver's Resolution choices.
std::vector<DriverChoice> resolutionChoices(ppd_file_t* ppd) {
  return choicesOf(ppd ? ppdFindOption(ppd, "Resolution") : nullptr, false);
}

// The Resolution choice that prints at x by y: the one of that keyword,
// else the default, else the first.
const DriverChoice* resolutionChoice(const std::vector<DriverChoice>& all, int x, int y) {
  const DriverChoice* best = nullptr;
  for (const DriverChoice& c : all) {
    if (c.x != x || c.y != y) continue;
    int kx = 0, ky = 0;
    if (dpiOf(c.choice.c_str(), kx, ky) && kx == x && ky == y) return &c;
    if (!best || (c.isDefault && !best->isDefault)) best = &c;
  }
  return best;
}

// The choice among those `fits` takes, for grey output or not: one named
// for that output over one named for the other, the default, then one
// named for the quality alone ("Draft", "Normal", "Standard", "High"),
// then the first.
template <class Fits>
const DriverChoice* pick(const std::vector<DriverChoice>& all, bool grey, Fits&& fits) {
  const DriverChoice* best = nullptr;
  int bestScore = -1;
  for (const DriverChoice& c : all) {
    if (c.quality == 0 || !fits(c)) continue;
    const std::string name = lowerAlnum(c.choice);
    const int score = ((grey ? c.grey || !c.colour : !c.grey) ? 4 : 0) + (c.isDefault ? 2 : 0) +
                      (name == "draft" || name == "normal" || name == "standard" || name == "high" ? 1 : 0);
    if (score > bestScore) {
      best = &c;
      bestScore = score;
    }
  }
  return best;
}

const DriverChoice* choiceOfQuality(const std::vector<DriverChoice>& all, int quality, bool grey) {
  return pick(all, grey, [&](const DriverChoice& c) { return c.quality == quality; });
}

const DriverChoice* choiceOfResolution(const std::vector<DriverChoice>& all, int x, int y, bool grey) {
  return pick(all, grey, [&](const DriverChoice& c) { return c.x == x && c.y == y; });
}
#pragma GCC diagnostic pop

// What the destination offers and its defaults, the instance's saved
// options applied: "paper" (name, then width, length and the margins left,
// top, right, bottom in hundredths of a millimetre, tab-separated) per
// size, "paper-default", "custom-min" and "custom-max" (width, length),
// "source"/"source-default", "resolution"/"resolution-default" ("x y"),
// "quality" (with the resolution it prints at where the driver tells, "q x
// y"; "quality-grey" where it prints at another in grey)/"quality-default",
// "sides"/"sides-default",
// "color"/"color-default", "orientation-default" (3 or 4),
// "copies-default".
Record capabilities(const Record& rq) {
  Record out;
  const std::string destination(rq.get("destination"));
  http_t* http = kept().open(rq);
  if (!http) {
    out.add("status", "unreachable");
    return out;
  }
  auto dest = namedDest(http, destination);
  if (!dest) throw Failure{withReason("The printer '" + destination + "' is not known to the print scheduler")};
  auto settings = [&](const char* queue) {
    IppPtr attrs = printerAttributes(
        http, queue,
        {"media-default", "media-supported", "media-col-default", "media-col-database", "media-source-supported",
         "media-source-default", "printer-resolution-supported", "printer-resolution-default",
         "print-quality-supported", "print-quality-default", "sides-supported", "sides-default",
         "print-color-mode-supported", "print-color-mode-default", "orientation-requested-default", "copies-default",
         "member-names"});
    if (!attrs || ippGetStatusCode(attrs.get()) > IPP_STATUS_OK_CONFLICTING)
      throw Failure{withReason("The settings of the printer '" + std::string(queue) + "' could not be read")};
    return attrs;
  };
  std::string queue = dest->name;
  IppPtr attrs = settings(queue.c_str());
  // A class has no paper or device of its own: its jobs go to its members,
  // the first one first, whose paper, printable area and settings it takes.
  if (ipp_attribute_t* members = ippFindAttribute(attrs.get(), "member-names", IPP_TAG_ZERO)) {
    const char* first = ippGetString(members, 0, nullptr);
    if (!first) throw Failure{"The printer class '" + destination + "' has no printers"};
    queue = first;
    attrs = settings(queue.c_str());
  }
  ipp_t* a = attrs.get();
  out.add("status", "done");

  // Sizes with the margins of the database's entry of the same size.
  std::vector<Size> database;
  if (ipp_attribute_t* db = ippFindAttribute(a, "media-col-database", IPP_TAG_BEGIN_COLLECTION))
    for (int i = 0; i < ippGetCount(db); ++i) database.push_back(sizeOfCollection(ippGetCollection(db, i)));
  auto withMargins = [&](Size s) {
    const Size* best = nullptr;
    for (const Size& d : database)
      if (d.known && near(d.width, s.width) && near(d.length, s.length) &&
          (!best || std::abs(d.width - s.width) + std::abs(d.length - s.length) <
                        std::abs(best->width - s.width) + std::abs(best->length - s.length)))
        best = &d;
    if (best) {
      s.left = best->left;
      s.top = best->top;
      s.right = best->right;
      s.bottom = best->bottom;
    }
    return s;
  };
  std::vector<std::pair<std::string, Size>> papers;
  if (ipp_attribute_t* media = ippFindAttribute(a, "media-supported", IPP_TAG_ZERO))
    for (int i = 0; i < ippGetCount(media); ++i) {
      const char* name = ippGetString(media, i, nullptr);
      if (!name) continue;
      const std::string_view n(name);
      if (n.starts_with("custom_min_") || n.starts_with("custom_max_")) {
        if (pwg_media_t* m = pwgMediaForPWG(name))
          out.add(n.starts_with("custom_min_") ? "custom-min" : "custom-max",
                  std::to_string(m->width) + ' ' + std::to_string(m->length));
        continue;
      }
      const Size s = sizeOfName(name);
      if (s.known) papers.emplace_back(name, withMargins(s));
    }
  // A queue that lists no sizes (a raw one) has its default's alone.
  if (papers.empty())
    if (ipp_attribute_t* m = ippFindAttribute(a, "media-default", IPP_TAG_ZERO))
      if (const char* name = ippGetString(m, 0, nullptr))
        if (const Size s = sizeOfName(name); s.known) papers.emplace_back(name, withMargins(s));
  for (const auto& [name, s] : papers) out.add("paper", paperField(name, s));
  // The paper of a size, among the destination's.
  auto paperOfSize = [&](const Size& s) -> const std::pair<std::string, Size>* {
    for (const auto& p : papers)
      if (near(p.second.width, s.width) && near(p.second.length, s.length)) return &p;
    return nullptr;
  };
  std::string paperDefault;
  if (ipp_attribute_t* m = ippFindAttribute(a, "media-default", IPP_TAG_ZERO))
    if (const char* name = ippGetString(m, 0, nullptr)) {
      if (const auto* p = paperOfSize(sizeOfName(name))) paperDefault = p->first;
    }
  if (paperDefault.empty())
    if (ipp_attribute_t* col = ippFindAttribute(a, "media-col-default", IPP_TAG_BEGIN_COLLECTION))
      if (const auto* p = paperOfSize(sizeOfCollection(ippGetCollection(col, 0)))) paperDefault = p->first;

  auto keywords = [&](const char* supported, const char* field) {
    std::vector<std::string> out_;
    if (ipp_attribute_t* s = ippFindAttribute(a, supported, IPP_TAG_ZERO))
      for (int i = 0; i < ippGetCount(s); ++i)
        if (const char* v = ippGetString(s, i, nullptr)) {
          out_.emplace_back(v);
          out.add(field, v);
        }
    return out_;
  };
  auto keywordDefault = [&](const char* name) {
    ipp_attribute_t* d = ippFindAttribute(a, name, IPP_TAG_ZERO);
    const char* v = d ? ippGetString(d, 0, nullptr) : nullptr;
    return std::string(v ? v : "");
  };
  const std::vector<std::string> sources = keywords("media-source-supported", "source");
  std::string source = keywordDefault("media-source-default");
  const std::vector<std::string> sides = keywords("sides-supported", "sides");
  std::string side = keywordDefault("sides-default");
  const std::vector<std::string> colours = keywords("print-color-mode-supported", "color");
  std::string colour = keywordDefault("print-color-mode-default");

  // A driver's resolutions are those its Resolution choices print at; a
  // queue without one has the scheduler's.
  const PpdPtr ppd = queuePpd(http, queue);
  const std::vector<DriverChoice> dpiChoices = resolutionChoices(ppd.get());
  auto resolutionText = [](int x, int y) { return std::to_string(x) + ' ' + std::to_string(y); };
  std::vector<std::string> resolutions;
  std::string resolution;
  auto addResolution = [&](int x, int y) {
    if (x <= 0 || y <= 0 || std::ranges::find(resolutions, resolutionText(x, y)) != resolutions.end()) return;
    resolutions.push_back(resolutionText(x, y));
    out.add("resolution", resolutions.back());
  };
  if (!dpiChoices.empty()) {
    for (const DriverChoice& c : dpiChoices) {
      addResolution(c.x, c.y);
      if (c.isDefault && c.x > 0) resolution = resolutionText(c.x, c.y);
    }
  } else {
    if (ipp_attribute_t* r = ippFindAttribute(a, "printer-resolution-supported", IPP_TAG_RESOLUTION))
      for (int i = 0; i < ippGetCount(r); ++i) {
        ipp_res_t units;
        int y = 0;
        const int x = ippGetResolution(r, i, &y, &units);
        if (units == IPP_RES_PER_INCH) addResolution(x, y);
      }
    if (ipp_attribute_t* r = ippFindAttribute(a, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
      ipp_res_t units;
      int y = 0;
      const int x = ippGetResolution(r, 0, &y, &units);
      if (units == IPP_RES_PER_INCH && x > 0 && y > 0) resolution = resolutionText(x, y);
    }
  }
  std::string quality;
  if (ipp_attribute_t* q = ippFindAttribute(a, "print-quality-default", IPP_TAG_ENUM))
    quality = std::to_string(ippGetInteger(q, 0));
  // The qualities a driver offers are its own choices (the scheduler's
  // print-quality reaches none of them); a driver without any prints at
  // its default quality alone. A queue without a driver offers what the
  // scheduler says.
  const std::vector<DriverChoice> choices = qualityChoices(ppd.get());
  if (!ppd) {
    if (ipp_attribute_t* q = ippFindAttribute(a, "print-quality-supported", IPP_TAG_ENUM))
      for (int i = 0; i < ippGetCount(q); ++i) out.add("quality", std::to_string(ippGetInteger(q, i)));
  } else if (choices.empty() && !quality.empty()) {
    out.add("quality", quality);
  }
  const DriverChoice* chosenQuality = nullptr;
  for (const DriverChoice& c : choices)
    if (c.isDefault) chosenQuality = &c;
  bool resolutionSaved = false;
  std::string orientation = "3";
  if (ipp_attribute_t* o = ippFindAttribute(a, "orientation-requested-default", IPP_TAG_ENUM))
    if (ippGetInteger(o, 0) == 4) orientation = "4";
  std::string copies = "1";
  if (ipp_attribute_t* c = ippFindAttribute(a, "copies-default", IPP_TAG_INTEGER))
    copies = std::to_string(std::max(1, ippGetInteger(c, 0)));

  // The options saved for the destination (an instance's among them) in
  // their IPP or PPD spellings.
  auto sourceNamed = [&](std::string_view v) {
    for (const std::string& s : sources)
      if (s == v || sameSource(s, v)) return s;
    return std::string();
  };
  for (int i = 0; i < dest->num_options; ++i) {
    const std::string_view name = dest->options[i].name;
    const std::string value = dest->options[i].value ? dest->options[i].value : "";
    if (name == "media" || name == "PageSize" || name == "PageRegion") {
      size_t from = 0;
      while (from <= value.size()) {
        const size_t end = std::min(value.find(',', from), value.size());
        const std::string part = value.substr(from, end - from);
        if (const std::string s = sourceNamed(part); !s.empty()) source = s;
        else if (const Size size = sizeOfName(part.c_str()); size.known)
          if (const auto* p = paperOfSize(size)) paperDefault = p->first;
        from = end + 1;
      }
    } else if (name == "media-source" || name == "InputSlot") {
      if (const std::string s = sourceNamed(value); !s.empty()) source = s;
    } else if (name == "orientation-requested") {
      if (value == "3" || value == "4") orientation = value;
    } else if (name == "landscape") {
      orientation = (value == "false" || value == "no" || value == "off") ? "3" : "4";
    } else if (name == "sides") {
      side = value;
    } else if (name == "Duplex") {
      side = value == "DuplexNoTumble" ? "two-sided-long-edge"
             : value == "DuplexTumble" ? "two-sided-short-edge"
                                       : "one-sided";
    } else if (name == "print-color-mode") {
      colour = value;
    } else if (name == "ColorModel") {
      colour = namesGrey(lowerAlnum(value)) ? "monochrome" : "color";
    } else if (name == "print-quality") {
      quality = value;
      chosenQuality = nullptr;
    } else if (!choices.empty() && name == choices.front().option) {
      for (const DriverChoice& c : choices)
        if (c.choice == value) chosenQuality = &c;
    } else if (name == "printer-resolution" || name == "Resolution") {
      int x = 0, y = 0;
      for (const DriverChoice& c : dpiChoices)
        if (name == "Resolution" && c.choice == value) x = c.x, y = c.y;
      if (x > 0 || dpiOf(value.c_str(), x, y)) {
        resolution = resolutionText(x, y);
        resolutionSaved = true;
      }
    } else if (name == "copies") {
      copies = std::to_string(std::max(1, std::atoi(value.c_str())));
    }
  }
  // Each quality with the resolution of the driver's choice for it ("3 300
  // 300"), in colour and, where it prints at another, in grey; and every
  // resolution a choice prints at.
  for (int q = 3; q <= 5; ++q)
    if (const DriverChoice* c = choiceOfQuality(choices, q, false)) {
      out.add("quality", std::to_string(q) + (c->x > 0 ? ' ' + resolutionText(c->x, c->y) : ""));
      const DriverChoice* g = choiceOfQuality(choices, q, true);
      if (g->x > 0 && (g->x != c->x || g->y != c->y))
        out.add("quality-grey", std::to_string(q) + ' ' + resolutionText(g->x, g->y));
    }
  for (const DriverChoice& c : choices)
    if (c.quality != 0) addResolution(c.x, c.y);
  if (chosenQuality && chosenQuality->quality != 0) {
    quality = std::to_string(chosenQuality->quality);
    if (chosenQuality->x > 0 && !resolutionSaved) resolution = resolutionText(chosenQuality->x, chosenQuality->y);
  }
  if (!paperDefault.empty()) out.add("paper-default", paperDefault);
  if (!source.empty()) out.add("source-default", source);
  if (!side.empty()) out.add("sides-default", side);
  if (!colour.empty()) out.add("color-default", colour);
  if (!resolution.empty()) out.add("resolution-default", resolution);
  if (!quality.empty()) out.add("quality-default", quality);
  out.add("orientation-default", orientation);
  out.add("copies-default", copies);
  return out;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The PPD options of the queue's driver that the scheduler does not derive
// from the job's media-source, print-quality and printer-resolution:
// InputSlot, the driver's quality option (OutputMode, StpQuality, ...) and
// Resolution, as the driver names them. A resolution that is one of the
// quality choices' takes that choice; one only the Resolution option has
// takes the quality option's manual choice too, where it has one, since
// the driver follows Resolution only then. None for a queue without a PPD.
void addDriverOptions(http_t* http, const std::string& queue, int& count, cups_option_t*& options) {
  const char* source = cupsGetOption("media-source", count, options);
  const char* quality = cupsGetOption("print-quality", count, options);
  const char* resolution = cupsGetOption("printer-resolution", count, options);
  if (!source && !quality && !resolution) return;
  const PpdPtr ppd = queuePpd(http, queue);
  if (!ppd) return;
  if (ppd_option_t* slot = source && !cupsGetOption("InputSlot", count, options) ? ppdFindOption(ppd.get(), "InputSlot")
                                                                                   : nullptr)
    for (int i = 0; i < slot->num_choices; ++i)
      if (sameSource(source, slot->choices[i].choice)) {
        count = cupsAddOption("InputSlot", slot->choices[i].choice, count, &options);
        break;
      }
  int x = 0, y = 0;
  if (resolution) dpiOf(resolution, x, y);
  const std::vector<DriverChoice> choices = qualityChoices(ppd.get());
  const char* colour = cupsGetOption("print-color-mode", count, options);
  const bool grey = colour && std::strcmp(colour, "monochrome") == 0;
  bool qualitySet = choices.empty() || cupsGetOption(choices.front().option.c_str(), count, options);
  auto setQuality = [&](const DriverChoice* c) {
    if (qualitySet || !c) return;
    count = cupsAddOption(c->option.c_str(), c->choice.c_str(), count, &options);
    qualitySet = true;
  };
  if (quality) setQuality(choiceOfQuality(choices, std::atoi(quality), grey));
  if (x > 0) setQuality(choiceOfResolution(choices, x, y, grey));
  if (x <= 0 || cupsGetOption("Resolution", count, options)) return;
  const std::vector<DriverChoice> resolutions = resolutionChoices(ppd.get());
  if (const DriverChoice* r = resolutionChoice(resolutions, x, y)) {
    count = cupsAddOption("Resolution", r->choice.c_str(), count, &options);
    for (const DriverChoice& manual : choices)
      if (manual.quality == 0 && (lowerAlnum(manual.choice) == "none" || lowerAlnum(manual.choice) == "manual"))
        setQuality(&manual);
  }
}
#pragma GCC diagnostic pop

// Options that describe the printer rather than a job.
bool describesPrinter(std::string_view option) {
  return option.starts_with("printer-") || option.starts_with("marker-") || option == "device-uri";
}

// The saved option that the job's own option of that name stands for.
bool coveredBy(std::string_view saved, int count, cups_option_t* options) {
  auto has = [&](const char* name) { return cupsGetOption(name, count, options) != nullptr; };
  if (has(std::string(saved).c_str())) return true;
  if (saved == "PageSize" || saved == "PageRegion" || saved == "media") return has("media");
  if (saved == "InputSlot") return has("media-source") || has("media");
  if (saved == "Duplex") return has("sides");
  if (saved == "ColorModel") return has("print-color-mode");
  if (saved == "Resolution" || std::ranges::find(kQualityOptions, saved) != std::end(kQualityOptions))
    return has("printer-resolution") || has("print-quality");
  if (saved == "landscape") return has("orientation-requested");
  if (saved == "Collate" || saved == "multiple-document-handling") return has("collate");
  return false;
}

bool writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Sends a record to the parent ahead of the answer.
void tell(const Record& r) { writeAll(1, svx::print_wire::encode(r)); }

// Ends the helper at the point of a submission that SVX_PRINT_HELPER_FAULT
// names.
void faultAt(std::string_view point) {
  if (const char* fault = std::getenv("SVX_PRINT_HELPER_FAULT"); fault && point == fault) ::raise(SIGKILL);
}

// Submits "document" (PDF) to the destination with the job's options
// ("option" fields, "name=value"), the saved options of the destination
// where the job sets none of its own; tells "created" with "job" (the id)
// once the job is made, and answers "job". A job that cannot be submitted
// whole is cancelled.
Record submit(const Record& rq) {
  Record out;
  HttpPtr http = connect(rq);
  if (!http) throw Failure{withReason("The print scheduler cannot be reached")};
  const std::string destination(rq.get("destination")), title(rq.get("title"));
  const auto [queue, instance] = split(destination);
  cups_option_t* options = nullptr;
  int count = 0;
  for (std::string_view o : rq.all("option")) {
    const auto eq = o.find('=');
    if (eq == std::string_view::npos) continue;
    count = cupsAddOption(std::string(o.substr(0, eq)).c_str(), std::string(o.substr(eq + 1)).c_str(), count, &options);
  }
  if (auto dest = namedDest(http.get(), destination))
    for (int i = 0; i < dest->num_options; ++i) {
      const cups_option_t& o = dest->options[i];
      if (!describesPrinter(o.name) && !coveredBy(o.name, count, options))
        count = cupsAddOption(o.name, o.value, count, &options);
    }
  addDriverOptions(http.get(), queue, count, options);
  const int id = cupsCreateJob(http.get(), queue.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (id <= 0) throw Failure{withReason("The print job was refused")};
  Record created;
  created.add("status", "created");
  created.add("job", std::to_string(id));
  tell(created);
  faultAt("before-document");
  auto fail = [&](const char* what) {
    Failure f{withReason(what)};
    cupsCancelJob2(http.get(), queue.c_str(), id, 0);
    throw f;
  };
  const std::string_view pdf = rq.get("document");
  if (cupsStartDocument(http.get(), queue.c_str(), id, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
    fail("The print job could not be started");
  if (cupsWriteRequestData(http.get(), pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE)
    fail("The print job could not be sent");
  if (cupsFinishDocument(http.get(), queue.c_str()) > IPP_STATUS_OK_CONFLICTING) fail("The print job was not accepted");
  faultAt("after-document");
  out.add("status", "done");
  out.add("job", std::to_string(id));
  return out;
}

// Whether job "job" of the destination has its document ("arrived" 1 or
// 0). A job without one is cancelled: it would wait for a document that
// does not come.
Record confirm(const Record& rq) {
  Record out;
  HttpPtr http = connect(rq);
  if (!http) throw Failure{withReason("The print scheduler cannot be reached")};
  const auto [queue, instance] = split(rq.get("destination"));
  const int id = std::atoi(std::string(rq.get("job")).c_str());
  ipp_t* ask = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  addPrinterUri(ask, queue);
  ippAddInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  static const char* const names[] = {"number-of-documents"};
  ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, names);
  const IppPtr job(cupsDoRequest(http.get(), ask, "/"));
  if (!job) throw Failure{withReason("The print job could not be looked up")};
  const ipp_status_t status = ippGetStatusCode(job.get());
  if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)
    throw Failure{withReason("The print job could not be looked up")};
  ipp_attribute_t* documents = ippFindAttribute(job.get(), "number-of-documents", IPP_TAG_INTEGER);
  const bool arrived = documents && ippGetInteger(documents, 0) > 0;
  if (!arrived && status != IPP_STATUS_ERROR_NOT_FOUND) cupsCancelJob2(http.get(), queue.c_str(), id, 0);
  out.add("status", "done");
  out.add("arrived", arrived ? "1" : "0");
  return out;
}

Record answer(const Record& rq) {
  cupsSetServer(rq.has("server") ? std::string(rq.get("server")).c_str() : nullptr);
  if (rq.has("port")) ippSetPort(std::atoi(std::string(rq.get("port")).c_str()));
  if (rq.has("encryption")) cupsSetEncryption(static_cast<http_encryption_t>(std::atoi(std::string(rq.get("encryption")).c_str())));
  try {
    const std::string_view op = rq.get("op");
    if (op == "list") return list(rq);
    if (op == "capabilities") return capabilities(rq);
    if (op == "submit") return submit(rq);
    if (op == "confirm") return confirm(rq);
    throw Failure{"The print helper does not know the request '" + std::string(op) + "'."};
  } catch (const Failure& f) {
    Record out;
    out.add("status", "failed");
    out.add("error", f.text);
    return out;
  }
}

bool readAll(int fd, char* to, size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, to, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

int main() {
  // Goes with the process that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 0;
  ::signal(SIGPIPE, SIG_IGN);
  for (;;) {
    char head[4];
    if (!readAll(0, head, sizeof head)) return 0;
    const uint32_t length = svx::print_wire::getLength(std::string_view(head, 4));
    if (length > svx::print_wire::kMaxRecord) return 1;
    std::string body(length, '\0');
    if (!readAll(0, body.data(), length)) return 0;
    const std::optional<Record> rq = svx::print_wire::decode(body);
    if (!rq) return 1;
    Record reply;
    static const std::optional<std::string> firstHome =
        rq->has("home") ? std::optional<std::string>(rq->get("home")) : std::nullopt;
    const std::optional<std::string> home = rq->has("home") ? std::optional<std::string>(rq->get("home")) : std::nullopt;
    if (home == firstHome) {
      if (home) ::setenv("HOME", home->c_str(), 1);
      reply = answer(*rq);
    } else {
      if (home) ::setenv("HOME", home->c_str(), 1);
      else ::unsetenv("HOME");
      std::thread([&] { reply = answer(*rq); }).join();
      if (firstHome) ::setenv("HOME", firstHome->c_str(), 1);
      else ::unsetenv("HOME");
    }
    if (!writeAll(1, svx::print_wire::encode(reply))) return 0;
  }
}

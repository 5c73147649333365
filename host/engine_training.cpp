// The script engine's training run, at build time: the host, linked with an
// engine compiled with instrumentation, runs what scripts give it most (a
// data walk over a table through Field objects and by name, calls with many
// by-reference arguments, property reads and writes, events to script
// functions, the script's own strings, arrays and objects), and the engine
// the programs link is compiled with the profile this run leaves.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "dialog/dialog.h"
#include "dialog/dialog_form_api.h"
#include "host/script_host.h"
#include "platform/desktop/clock.h"
#include "platform/user/simulated_user.h"

namespace {

constexpr int kRows = 50000;

// A folder of its own with a table "rows" (id, name, amount); gone with it.
class TrainingTable {
 public:
  TrainingTable() {
    std::string pattern = (std::filesystem::temp_directory_path() / "svx-training-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    sqlite3* db = nullptr;
    const std::string file = (folder_ / "rows.db").string();
    const std::string sql =
        "CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT, amount REAL);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(kRows) +
        ") INSERT INTO rows SELECT i, 'row ' || i, i * 0.5 FROM k;";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
      file_ = file;
    sqlite3_close(db);
  }
  ~TrainingTable() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  TrainingTable(const TrainingTable&) = delete;
  TrainingTable& operator=(const TrainingTable&) = delete;
  // The database file; empty when it could not be made.
  const std::string& file() const { return file_; }

 private:
  std::filesystem::path folder_;
  std::string file_;
};

// The table's file is the script's first argument.
const char* const kScript = R"(
var file = WScript.Arguments(0);
var dlg = WScript.CreateObject("Sorvanelix.Dialog", "dlg_");
var err = new Ref(0), desc = new Ref("");
var data = dlg.LoadDataCtrl(Missing, err, desc);
dlg.SetDataCtrl(data, Named({strDatabaseName: file, strRecordSource: "rows"}));
dlg.DataCtrlOpenData(data, err, desc);
if (err.value != 0) throw new Error(desc.value);
var rs = dlg.DataCtrlObject(data, err, desc).Recordset;
var a, b, n, total = 0;
for (var round = 0; round < 2; ++round) {
  // The second round's moves raise an event to the script.
  if (round == 1) this.dlg_DataCtrlReposition = function (index) { ++total; };
  var name = rs.Fields("name"), amount = rs.Fields("amount");
  for (n = 0, rs.MoveFirst(); !rs.EOF; rs.MoveNext(), ++n) { a = name.Value; b = amount.Value; }
  for (n = 0, rs.MoveFirst(); !rs.EOF; rs.MoveNext(), ++n) { a = rs.Fields("name").Value; b = rs.Fields("amount").Value; }
  (function () {
    var r = rs, s = 0;
    for (r.MoveFirst(); !r.EOF; r.MoveNext()) s += r.Fields("amount").Value + r.Fields("name").Value.length;
    total += s;
  })();
}
var command = dlg.LoadCommand(Missing, err, desc), got = [], c;
for (var k = 0; k < 10; ++k) got.push(new Ref());
for (var i = 0; i < 3000; ++i) {
  dlg.SetCommand(command, "caption " + i, Missing, Missing, Missing, Missing, Missing, Missing, Missing, Missing, Missing, err, desc);
  dlg.GetCommand(command, got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7], got[8], got[9]);
  c = dlg.Caption;
  try { dlg.Nope; } catch (e) { total += e.number & 0xFFFF; }
}
var list = [], text = "";
for (var i = 0; i < 2000; ++i) { list.push({index: i, name: "item " + i, tags: [i, i + 1]}); text += i; }
list.sort(function (x, y) { return y.index - x.index; });
var back = JSON.parse(JSON.stringify(list)), parts = text.split("1").join("-").replace(/2+/g, "");
total += list.map(function (o) { return o.name.toUpperCase() + o.tags.length; }).length + parts.length + back.length;
)";

}  // namespace

int main() {
  svx::Clock::useVirtualTime();
  svx::Dialog::registerProgId();
  svx::registerDialogForm();
  TrainingTable table;
  if (table.file().empty()) {
    std::cerr << "engine training: cannot make its table\n";
    return 1;
  }
  std::ostringstream out, err;
  svx::host::ScriptHost host(out, err);
  const int status = host.run(kScript, "training.js", {table.file()});
  if (status != 0) std::cerr << "engine training: the script failed: " << err.str();
  return status;
}

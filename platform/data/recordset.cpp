/*
 * Opens a record source over a SQLite database as a scriptable recordset, together with its Fields
 * and Field objects. A table opened as anything but a snapshot is kept as the ordered list of its
 * row keys. The current row is read lazily through a window of rows that one prepared statement
 * fetches ahead, and the window is read again whenever the file's change counter differs from the
 * one read with it. Queries, views, snapshots and tables without usable row keys are copied whole
 * into memory and cannot be changed. Moves drop any edit and call the move observers. Edit and
 * AddNew fill a buffer that Field writes go to, and Update and Delete write in one transaction,
 * refusing with 3197 or 3167 when another connection changed or deleted the row since it was read.
 */
#include "platform/data/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/automation/coerce.h"
#include "platform/automation/safearray.h"

namespace svx::data {

namespace {

// Rows read ahead by one statement: a few after a jump, doubling while the
// moves walk on, up to the most.
constexpr int32_t kFirstReadAhead = 2;
// Walking on from a window of 2 rows, later fills read 4, 8, 16 and so on; from 1024 on, each fill
// stays at 1024 rows.
constexpr int32_t kMostReadAhead = 1024;

// An integer is a Long while it fits, else a 64-bit integer.
Variant integerValue(int64_t v) {
  // Example: 2147483647 stays a Long, while 2147483648 becomes a 64-bit integer (VT_I8).
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
    return Variant(static_cast<int32_t>(v));
  return Variant::i8(v);
}

// SQLite's text is UTF-8; it is turned into the UTF-16 string that a Variant holds.
Variant textValue(std::string_view text) { return Variant(utf16(text)); }

// A blob becomes a SafeArray of bytes, the same shape that bindValue accepts back as a blob.
Variant blobValue(std::span<const uint8_t> bytes) { return Variant(SafeArray::bytes(bytes)); }

// Maps a column of the current row by the storage class of this row's value, not by the column's
// declared type, so one column can give a Long in one row and text in the next.
Variant columnValue(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return integerValue(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(s, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      // sqlite3_column_text is called before sqlite3_column_bytes, so the count is that of the
      // UTF-8 text just read; text holding NUL characters is kept whole.
      return textValue(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(s, i))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, i));
      const auto n = static_cast<size_t>(sqlite3_column_bytes(s, i));
      return blobValue(std::span<const uint8_t>(p, n));
    }
    // SQLITE_NULL, and any type not listed above, gives Null.
    default: return Variant::null();
  }
}

// Binds one parameter from a script value: Empty and Null as NULL, the small integer types and
// Boolean as 64-bit integers, Currency and Date as their Double, and text as UTF-8; any other type
// raises a type mismatch.
void bindValue(sqlite3_stmt* s, int i, const Variant& value) {
  const Variant v = value.value();
  if (v.isArray()) {
    const SafeArray* a = v.asArray();
    // Only an array of bytes binds, as a blob; an array of any other element type is a type
    // mismatch.
    if (!a || v.baseType() != VT_UI1) raise(err::TypeMismatch);
    const auto bytes = a->byteData();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the statement does not depend on
    // the array afterwards.
    sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return;
  }
  switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL: sqlite3_bind_null(s, i); return;
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL: sqlite3_bind_int64(s, i, toI4(v)); return;
    case VT_I8: sqlite3_bind_int64(s, i, v.asI8()); return;
    case VT_R4:
    case VT_R8: {
      // A whole number within 64 bits is an INTEGER, never a REAL.
      const double x = toR8(v);
      // Example: 3.0 binds as the INTEGER 3 and 2.5 as a REAL; 2^63 fails the upper test and stays
      // REAL, since it does not fit a signed 64-bit integer.
      if (x == std::floor(x) && x >= -0x1p63 && x < 0x1p63) {
        sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(x));
        return;
      }
      sqlite3_bind_double(s, i, x);
      return;
    }
    case VT_CY:
    // Currency and Date bind as the Double that toR8 gives, even when that Double is whole.
    case VT_DATE: sqlite3_bind_double(s, i, toR8(v)); return;
    case VT_BSTR: {
      const std::string text = utf8(v.asBStr());
      // The text is a local string, so SQLite must copy it (SQLITE_TRANSIENT) before it goes out
      // of scope.
      sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default: raise(err::TypeMismatch);
  }
}

// The statement's column names, in column order; position i here is field i everywhere else in the
// recordset.
std::vector<BStr> columnNames(sqlite3_stmt* s) {
  std::vector<BStr> names;
  for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) names.push_back(utf16(sqlite3_column_name(s, i)));
  return names;
}

// The name of the table or view called `source`, as the schema spells it.
std::optional<std::pair<BStr, bool>> schemaObject(const Database& db, BStrView source) {
  // COLLATE NOCASE lets a source spelled in another case match (SQLite folds ASCII letters only);
  // the schema's spelling is returned and used in all later SQL, and the flag is true only for a
  // table.
  Statement s = db.prepare("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE");
  const std::string name = utf8(source);
  sqlite3_bind_text(s.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW)
    return std::pair{utf16(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))),
                     std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))) == "table"};
  // A step that neither found a row nor finished raises the connection's error; no match gives no
  // value.
  if (rc != SQLITE_DONE) db.raiseLast(rc);
  return std::nullopt;
}

// A source that names no table or view is taken as a query only when it holds a blank, tab or line
// break: "Orders" missing from the schema raises 3078, while "SELECT * FROM t" goes on to
// prepareQuery.
bool looksLikeQuery(BStrView source) {
  return std::any_of(source.begin(), source.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

}  // namespace

// Only a table opened as other than a snapshot is kept keyed and can be updated; every other
// source copies all its rows up front. A read-only database makes the recordset read-only whatever
// readOnly says.
Ref<Recordset> Recordset::open(Ref<Database> db, BStrView source, RecordsetType type, bool readOnly) {
  Ref<Recordset> rs(new Recordset());
  rs->db_ = db;
  rs->source_ = BStr(source);
  rs->type_ = type;
  rs->readOnly_ = readOnly || db->readOnly();
  // SQLite would stop reading the text at a NUL and run what comes before.
  if (source.find(u'\0') != BStrView::npos)
    raise(daterr::SyntaxError, u"The record source holds a NUL character; nothing was run.");
  // The source is looked up first as a table or view name; only a miss falls through to running
  // the text as SQL.
  const auto object = schemaObject(*db, source);
  if (!object && !looksLikeQuery(source))
    raise(daterr::TableNotFound, u"The table or query '" + BStr(source) + u"' was not found.");
  if (object && object->second && type != RecordsetType::Snapshot) {
    rs->table_ = object->first;
    rs->loadKeys();
  } else {
    // fixed_ holds the reason given in the 3027 error when a write is tried on a copied recordset.
    rs->fixed_ = !object                ? u"it is a query, whose rows are copied"
                 : type == RecordsetType::Snapshot ? u"it is a snapshot, a copy of the rows"
                                                   : u"it is a view, whose rows are copied";
    // A view is read through its quoted schema name, never through the script's text; a query goes
    // through prepareQuery, which refuses anything but one read-only statement.
    Statement s = object ? db->prepare("SELECT * FROM " + quoteName(object->first)) : db->prepareQuery(source);
    rs->columns_ = columnNames(s.get());
    rs->copyRows(s);
  }
  return rs;
}

// Reads every row key of the table into keys_ in key order and prepares the window statement. When
// the table has no usable key, it copies all rows instead and drops table_, which makes the
// recordset read-only.
void Recordset::loadKeys() {
  const std::string table = quoteName(*table_);
  Statement all = db_->prepare("SELECT * FROM " + table);
  // On the fallback path this same statement is the one copied from, so the copied rows match
  // these column names.
  columns_ = columnNames(all.get());
  // Rows are addressed by the first of SQLite's three names of the row key
  // that no column of the table takes.
  for (const char* name : {"rowid", "_rowid_", "oid"})
    if (fieldIndex(utf16(name)) < 0) {
      key_ = name;
      break;
    }
  Statement keys;
  if (key_.empty()) {
    fixed_ = u"its columns take all three names of the row key (rowid, _rowid_ and oid), so its rows cannot be "
             u"told apart";
  } else {
    // Any RuntimeError from this prepare is taken as a table without row keys, and its rows are
    // copied instead.
    try {
      keys = db_->prepare("SELECT " + key_ + " FROM " + table + " ORDER BY " + key_);
    } catch (const RuntimeError&) {
      fixed_ = u"it is a table without row keys (WITHOUT ROWID)";
    }
  }
  if (!keys) {
    // Copied instead, and cannot be edited.
    table_.reset();
    copyRows(all);
    return;
  }
  // keys_ fixes the recordset's membership and order: rows that another connection adds later
  // never show, and each position indexes this vector.
  int rc;
  while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) keys_.push_back(sqlite3_column_int64(keys.get(), 0));
  if (rc != SQLITE_DONE) db_->raiseLast(rc);
  // Column 0 of each window row is the key and columns 1 on are the table's fields; ?1 is the
  // first key wanted and ?2 the most rows to read.
  windowStatement_ = db_->prepare("SELECT " + key_ + ", * FROM " + table + " WHERE " + key_ + " >= ?1 ORDER BY " +
                                  key_ + " LIMIT ?2");
}

// Turns every remaining row of `s` into a vector of Variants in rows_; a step error raises.
void Recordset::copyRows(Statement& s) {
  int rc;
  const int n = sqlite3_column_count(s.get());
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    std::vector<Variant> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(columnValue(s.get(), i));
    rows_.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) db_->raiseLast(rc);
}

int32_t Recordset::recordCount() const {
  // Keyed, the count is of keys, including rows that another connection has deleted since; such a
  // row raises 3167 only when it is reached.
  return static_cast<int32_t>(table_ ? keys_.size() : rows_.size());
}

// Right after Delete, position_ still points at the deleted row's place, but there is no current
// record until a move.
bool Recordset::hasCurrent() const { return !deleted_ && position_ >= 0 && position_ < recordCount(); }

int32_t Recordset::absolutePosition() const { return hasCurrent() ? position_ : -1; }

// position_ runs from -1 (before the first record) to recordCount() (after the last); with no
// records, BOF and EOF are both true.
bool Recordset::bof() const { return recordCount() == 0 || position_ < 0; }

bool Recordset::eof() const { return recordCount() == 0 || position_ >= recordCount(); }

void Recordset::requireCurrent() const {
  // 3167 is checked before 3021, so a current record that was deleted reports that it was deleted.
  if (deleted_) raise(daterr::RecordDeleted, u"The current record was deleted.");
  if (!hasCurrent()) raise(daterr::NoCurrentRecord, u"There is no current record.");
}

void Recordset::requireUpdatable() const {
  if (readOnly_) raise(daterr::ReadOnly, u"The recordset is read-only; nothing was written.");
  // fixed_ names why a copied recordset cannot change, e.g. "it is a view, whose rows are copied".
  if (!table_) raise(daterr::ReadOnly, u"The recordset cannot be changed: " + fixed_ + u".");
}

// Runs after every move: the edit in progress is dropped, checked_ = -1 makes the next read test
// the window against the file again, and overwrite_ is cleared so that a later Update compares
// again.
void Recordset::moved() {
  checked_ = -1;
  overwrite_ = false;
  editMode_ = dbEditNone;
  buffer_.clear();
  assigned_.clear();
  // An observer may connect or disconnect others: each is kept alive while
  // it runs, and the list is read afresh after each.
  for (size_t i = 0; i < observers_.size(); ++i) {
    const std::shared_ptr<const std::function<void()>> f = observers_[i].second;
    (*f)();
  }
}

void Recordset::moveFirst() {
  // MoveFirst and MoveLast also end the deleted state; with no records they raise 3021 and leave
  // the position as it was.
  if (recordCount() == 0) raise(daterr::NoCurrentRecord, u"There is no current record.");
  position_ = 0;
  deleted_ = false;
  moved();
}

void Recordset::moveLast() {
  if (recordCount() == 0) raise(daterr::NoCurrentRecord, u"There is no current record.");
  position_ = recordCount() - 1;
  deleted_ = false;
  moved();
}

void Recordset::moveNext() {
  // After a Delete this does not raise even at the end: the position stays where it is, and EOF
  // shows when the deleted record was the last.
  if (!deleted_ && eof()) raise(daterr::NoCurrentRecord, u"There is no current record.");
  // After a Delete the next record already stands at the deleted one's place.
  if (!deleted_) ++position_;
  deleted_ = false;
  moved();
}

void Recordset::movePrevious() {
  // From position 0 the position goes to -1, where BOF is True; only a move from -1 raises.
  if (bof()) raise(daterr::NoCurrentRecord, u"There is no current record.");
  --position_;
  deleted_ = false;
  moved();
}

namespace {
// Returns the index of the first column whose name matches by sameName, or -1; with duplicate
// names the earlier column wins.
template <class Name>
int32_t indexOfName(const std::vector<BStr>& columns, Name name) {
  for (size_t i = 0; i < columns.size(); ++i)
    if (sameName(columns[i], name)) return static_cast<int32_t>(i);
  return -1;
}
}  // namespace

int32_t Recordset::fieldIndex(BStrView name) const { return indexOfName(columns_, name); }

int32_t Recordset::fieldIndex(std::string_view asciiName) const { return indexOfName(columns_, asciiName); }

// One statement reads the rows from the key at `start` on, in key order, up
// to the next key that is not larger than the one before it (keys of rows
// added here out of order). A key without a row is a row that another
// connection deleted; rows that another connection added between the keys
// are not this recordset's and are passed over.
void Recordset::fillWindow(int32_t start) const {
  // On return, present holds a 1 or a 0 for each key reached, cells holds one Cell per column for
  // each of those keys, and bytes holds the text and blob contents those Cells point into.
  // Example: with keys {3,5,9} and table rows 3, 4 and 9, row 3 is read, row 4 is passed over, key
  // 5 is marked gone when row 9 arrives, and row 9 is read, so present is {1,0,1}.
  RowWindow& w = window_;
  w.first = start;
  w.version.reset();
  w.cells.clear();
  w.bytes.clear();
  w.present.clear();
  recordMade_ = false;
  const size_t n = columns_.size();
  const auto keyCount = static_cast<int32_t>(keys_.size());
  // Without a counter from the last fill, only one row is read, since nothing could tell later
  // whether rows read ahead are still current.
  const int32_t limit = counterKnown_ ? readAhead_ : 1;
  const int32_t end = std::min(keyCount, start + limit);
  // A run ends at `end` or at the first key not larger than the key before it, because one ordered
  // scan cannot go back to a smaller key; e.g. keys {4,8,6} from start 0 give a run of 4 and 8
  // only.
  const auto inRun = [&](int32_t k) { return k < end && (k == start || keys_[k] > keys_[k - 1]); };
  const auto gone = [&] {
    w.cells.resize(w.cells.size() + n);
    w.present.push_back(0);
  };

  sqlite3_stmt* s = windowStatement_.get();
  // The reset runs on every exit, including a raise, so the statement lets go of the file's read
  // lock and can be bound again by the next fill.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() { sqlite3_reset(s); }
  } reset{s};
  sqlite3_bind_int64(s, 1, keys_[static_cast<size_t>(start)]);
  // The LIMIT also counts the rows that are passed over, so a fill may cover fewer keys than the
  // limit; keyedRow then fills again from the position itself.
  sqlite3_bind_int(s, 2, limit);
  int32_t k = start;
  int fetched = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // The statement holds the file's read lock now: the counter belongs to
    // these rows.
    if (fetched++ == 0) w.version = db_->changeCounter();
    // Keys smaller than this row's key have no row any more, and each of them is marked gone.
    const int64_t rowid = sqlite3_column_int64(s, 0);
    while (inRun(k) && keys_[static_cast<size_t>(k)] < rowid) gone(), ++k;
    // Past the run, the rest of the rows is not needed; the reset lets go of them.
    if (!inRun(k)) break;
    // A row between two keys was added by another connection; it is skipped without moving k.
    if (keys_[static_cast<size_t>(k)] != rowid) continue;
    // The columns are read as values, one call each (the connection is
    // used by one thread: SQLITE_OPEN_NOMUTEX); text and blobs are kept as
    // bytes, turned into values when read.
    for (size_t i = 0; i < n; ++i) {
      sqlite3_value* v = sqlite3_column_value(s, static_cast<int>(i + 1));
      Cell& c = w.cells.emplace_back();
      switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
          c.type = Cell::Integer;
          c.integer = sqlite3_value_int64(v);
          break;
        case SQLITE_FLOAT:
          c.type = Cell::Real;
          c.real = sqlite3_value_double(v);
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
          const void* p = text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
          c.type = text ? Cell::Text : Cell::Blob;
          // The offset is taken before the append; bytes may reallocate as it grows, which is why
          // Cells keep offsets and not pointers.
          c.offset = w.bytes.size();
          c.size = static_cast<size_t>(sqlite3_value_bytes(v));
          if (c.size) w.bytes.append(static_cast<const char*>(p), c.size);
          break;
        }
        default: break;
      }
    }
    w.present.push_back(1);
    ++k;
  }
  // On a step error the window covers nothing and has no counter, so the next read fills it again.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    w.present.clear();
    w.version.reset();
    db_->raiseLast(rc);
  }
  // The table ended before the limit: the keys left have no rows.
  if (rc == SQLITE_DONE && fetched < limit)
    while (inRun(k)) gone(), ++k;
  // Without the counter (WAL mode) what was read serves this move only: the
  // next fill reads one row.
  counterKnown_ = w.version.has_value();
}

// Text and blob Cells read from window_.bytes, so a Cell means something only until the next fill.
Variant Recordset::valueOf(const Cell& c) const {
  switch (c.type) {
    case Cell::Integer: return integerValue(c.integer);
    case Cell::Real: return Variant(c.real);
    case Cell::Text: return textValue(std::string_view(window_.bytes).substr(c.offset, c.size));
    case Cell::Blob:
      return blobValue(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(window_.bytes.data()) + c.offset, c.size));
    case Cell::Null: break;
  }
  return Variant::null();
}

// Returns the current row's Cells. The window is filled again when the position is outside it or
// the change counter read now differs from the one read with it. checked_ caches this test per
// position, so reads at one position between moves cost no extra file access. A key without a row
// raises 3167.
const Recordset::Cell* Recordset::keyedRow() const {
  const int32_t p = position_;
  const auto covers = [&] { return p >= window_.first && p < window_.first + window_.count(); };
  if (checked_ != p) {
    const bool covered = covers();
    // A version that could not be read, as in WAL mode, always leads to a new fill, so reads then
    // go to the file on each move.
    if (!covered || !window_.version || db_->changeCounter() != window_.version) {
      // Example: with a window over 10..13 and p = 14, the move is a walk, so 4 becomes 8 and rows
      // 14..21 are read; with p = 9, rows max(0, 9-8+1) = 2 up to 9 are read; a jump to 40, or a
      // changed file, starts again at 2.
      const bool walking = window_.count() > 0 && (p == window_.first + window_.count() || p == window_.first - 1);
      // Rows read ahead of a file that changes under them are read again:
      // few rows then, more again while it holds still.
      readAhead_ = covered || !walking ? kFirstReadAhead : std::min(kMostReadAhead, readAhead_ * 2);
      // Walking back, the rows up to this one; else from this one on.
      const bool back = window_.count() > 0 && p < window_.first;
      fillWindow(back ? std::max(0, p - readAhead_ + 1) : p);
      // The first fill can stop short of p (a run broken by keys out of order, or a LIMIT used up
      // by other connections' rows); a fill that starts at p itself reaches it.
      if (!covers()) fillWindow(p);
    }
    checked_ = p;
    recordMade_ = false;
  }
  const auto row = static_cast<size_t>(p - window_.first);
  if (!window_.present[row]) raise(daterr::RecordDeleted, u"The current record was deleted by another connection.");
  return &window_.cells[row * columns_.size()];
}

// Drops the window, so the next read of any row goes back to the file.
void Recordset::forgetRows() {
  window_.present.clear();
  window_.version.reset();
  checked_ = -1;
  recordMade_ = false;
}

// A copied recordset returns its stored row. A keyed one builds record_ from the Cells once per
// fill or move, and recordMade_ lets later calls reuse it.
std::span<const Variant> Recordset::currentRecord() const {
  requireCurrent();
  if (!table_) return rows_[static_cast<size_t>(position_)];
  const Cell* row = keyedRow();
  if (!recordMade_) {
    record_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) record_.push_back(valueOf(row[i]));
    recordMade_ = true;
  }
  return record_;
}

void Recordset::checkCurrent() const {
  requireCurrent();
  if (table_) (void)keyedRow();
}

// Returns the Cell for a direct read, or nullptr when fieldValue must take the value from
// somewhere else: from the edit buffer during Edit or AddNew (with no current record needed), from
// rows_ when the rows are copied, or from record_ once it is built.
const Recordset::Cell* Recordset::cellRead(int32_t i) const {
  if (i < 0 || i >= fieldCount()) raise(daterr::ItemNotFound, u"Item not found in this collection.");
  if (editMode_ != dbEditNone) return nullptr;
  requireCurrent();
  if (!table_) return nullptr;
  const Cell* row = keyedRow();
  return recordMade_ ? nullptr : &row[i];
}

Variant Recordset::fieldValue(int32_t i) const {
  if (const Cell* c = cellRead(i)) return valueOf(*c);
  const auto k = static_cast<size_t>(i);
  if (editMode_ != dbEditNone) return buffer_[k];
  if (!table_) return rows_[static_cast<size_t>(position_)][k];
  return record_[k];
}

// Gives text as a view into the window's bytes and numbers as Doubles, without making a Variant;
// the view holds only until the window is filled again, and integers beyond 2^53 come out rounded.
// Null, blobs, edits and copied rows give an empty result.
PeekedValue Recordset::peekFieldValue(int32_t i) const {
  const Cell* c = cellRead(i);
  if (!c) return {};
  switch (c->type) {
    case Cell::Text: return {PeekedValue::Kind::Text, std::string_view(window_.bytes).substr(c->offset, c->size)};
    case Cell::Integer: return {PeekedValue::Kind::Number, {}, static_cast<double>(c->integer)};
    case Cell::Real: return {PeekedValue::Kind::Number, {}, c->real};
    default: return {};
  }
}

void Recordset::setFieldValue(int32_t i, const Variant& v) {
  if (i < 0 || i >= fieldCount()) raise(daterr::ItemNotFound, u"Item not found in this collection.");
  // The range is checked before the edit state, so a bad index raises 3265 even outside an edit.
  if (editMode_ == dbEditNone)
    raise(daterr::UpdateWithoutEdit, u"A field can be changed only after Edit or AddNew.");
  if (v.isObject()) raise(err::TypeMismatch);
  const auto k = static_cast<size_t>(i);
  // The value is stored even when it matches; only assigned_ decides whether Update writes it.
  buffer_[k] = v;
  // During Edit a field given the value it held at Edit is not written;
  // a 64-bit integer read into a Double (a script's Number) and given back
  // is that value too, and so is a whole Double given back as an Integer
  // (a script passes whole Numbers so), which would be stored as one.
  const auto holds = [&](const Variant& held) {
    if (v == held) return true;
    if (held.vt() == VT_I8 && v.vt() == VT_R8) return v.asR8() == static_cast<double>(held.asI8());
    if (held.vt() == VT_R8 && v.vt() == VT_I4) return held.asR8() == static_cast<double>(v.asI4());
    return false;
  };
  // During AddNew every field that was set is written. During Edit, a field read as the 64-bit
  // 2^40 and set to the Double 1099511627776 counts as unchanged and is left out of the UPDATE.
  assigned_[k] = editMode_ != dbEditInProgress || !holds(original_[k]);
}

void Recordset::edit() {
  requireUpdatable();
  // forgetRows makes currentRecord read the row from the file now, so the edit starts from what is
  // saved and not from a window read earlier.
  forgetRows();
  const auto row = currentRecord();
  // Update compares the changed fields against original_, and a Delete during the edit compares
  // the whole row against it.
  buffer_.assign(row.begin(), row.end());
  original_ = buffer_;
  assigned_.assign(columns_.size(), false);
  overwrite_ = false;
  editMode_ = dbEditInProgress;
}

void Recordset::addNew() {
  requireUpdatable();
  // AddNew needs no current record and leaves the position as it is; fields never set are left out
  // of the INSERT.
  buffer_.assign(columns_.size(), Variant::null());
  assigned_.assign(columns_.size(), false);
  editMode_ = dbEditAdd;
}

void Recordset::cancelUpdate() {
  if (editMode_ == dbEditNone)
    raise(daterr::UpdateWithoutEdit, u"CancelUpdate without AddNew or Edit.");
  // The record is read afresh: what another connection saved shows.
  if (editMode_ == dbEditInProgress) forgetRows();
  editMode_ = dbEditNone;
  overwrite_ = false;
  buffer_.clear();
  assigned_.clear();
}

std::string Recordset::rowTest(size_t firstParameter, std::span<const size_t> compared) const {
  // Builds the WHERE clause that Update and Delete share: the key at ?firstParameter, then `IS ?n
  // COLLATE BINARY` for each compared column. IS matches NULL to NULL, and BINARY compares text
  // byte for byte whatever the column's collation.
  std::string sql = " WHERE " + key_ + " = ?" + std::to_string(firstParameter);
  for (size_t k = 0; k < compared.size(); ++k)
    sql += " AND " + quoteName(columns_[compared[k]]) + " IS ?" + std::to_string(firstParameter + 1 + k) +
           " COLLATE BINARY";
  return sql;
}

void Recordset::bindRowTest(sqlite3_stmt* s, size_t firstParameter, int64_t key, std::span<const size_t> compared,
                            std::span<const Variant> row) const {
  // The parameters follow rowTest's numbering: the key first, then the compared columns' values,
  // taken from `row` by column index.
  sqlite3_bind_int64(s, static_cast<int>(firstParameter), key);
  for (size_t k = 0; k < compared.size(); ++k)
    bindValue(s, static_cast<int>(firstParameter + 1 + k), row[compared[k]]);
}

// Runs inside the transaction after a guarded write touched no row. A missing key raises 3167;
// otherwise the row was changed, so overwrite_ is set and 3197 raised. Either raise rolls the
// transaction back.
void Recordset::refuseUnchangedRow(int64_t key, BStrView what, BStrView advice) {
  Statement s = db_->prepare("SELECT 1 FROM " + quoteName(*table_) + " WHERE " + key_ + " = ?1");
  sqlite3_bind_int64(s.get(), 1, key);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE)
    raise(daterr::RecordDeleted, u"The current record was deleted by another connection; nothing was written.");
  if (rc != SQLITE_ROW) db_->raiseLast(rc);
  // The next try writes over the other connection's change.
  overwrite_ = true;
  raise(daterr::DataChanged, u"Another connection changed " + BStr(what) + u"; nothing was written. " + BStr(advice));
}

void Recordset::update() {
  // The edit state is checked before updatability, so an Update without Edit reports 3020 even on
  // a read-only recordset.
  if (editMode_ == dbEditNone) raise(daterr::UpdateWithoutEdit, u"Update without AddNew or Edit.");
  requireUpdatable();
  std::vector<size_t> changed;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (assigned_[i]) changed.push_back(i);
  const std::string table = quoteName(*table_);
  if (editMode_ == dbEditInProgress) {
    requireCurrent();
    // position_ indexes keys_, so the row's key is taken from there, not looked up in the file.
    const int64_t key = keys_[static_cast<size_t>(position_)];
    // An Edit that changed nothing writes nothing but still ends the edit below.
    if (!changed.empty()) {
      std::string sql = "UPDATE " + table + " SET ";
      for (size_t k = 0; k < changed.size(); ++k)
        sql += (k ? ", " : "") + quoteName(columns_[changed[k]]) + " = ?" + std::to_string(k + 1);
      // Written only while the fields this edit changes still hold what they
      // held at Edit; other fields may have changed since, and keep that.
      const std::span<const size_t> compared = overwrite_ ? std::span<const size_t>() : changed;
      // Example: with fields b and d changed, the SQL is UPDATE t SET "b" = ?1, "d" = ?2 WHERE
      // rowid = ?3 AND "b" IS ?4 COLLATE BINARY AND "d" IS ?5 COLLATE BINARY, where ?4 and ?5 are
      // the values at Edit.
      sql += rowTest(changed.size() + 1, compared);
      db_->inTransaction([&] {
        Statement s = db_->prepare(sql);
        for (size_t k = 0; k < changed.size(); ++k) bindValue(s.get(), static_cast<int>(k + 1), buffer_[changed[k]]);
        bindRowTest(s.get(), changed.size() + 1, key, compared, original_);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_DONE) db_->raiseLast(rc, u"The record could not be saved");
        // No changed row means either the guard failed or the row is gone; refuseUnchangedRow
        // tells which and raises.
        if (sqlite3_changes(db_->handle()) != 1)
          refuseUnchangedRow(key, u"a field this edit changes since Edit read the record",
                             u"CancelUpdate and read the record again, or try once more to write over that change.");
      });
    }
  } else {
    std::string sql = "INSERT INTO " + table;
    if (changed.empty()) {
      // With no field set, the table's defaults fill the new row.
      sql += " DEFAULT VALUES";
    } else {
      std::string names, values;
      for (size_t k = 0; k < changed.size(); ++k) {
        names += (k ? ", " : "") + quoteName(columns_[changed[k]]);
        values += (k ? ", ?" : "?") + std::to_string(k + 1);
      }
      sql += " (" + names + ") VALUES (" + values + ")";
    }
    int64_t key = 0;
    db_->inTransaction([&] {
      Statement s = db_->prepare(sql);
      for (size_t k = 0; k < changed.size(); ++k) bindValue(s.get(), static_cast<int>(k + 1), buffer_[changed[k]]);
      const int rc = sqlite3_step(s.get());
      if (rc != SQLITE_DONE) db_->raiseLast(rc, u"The new record could not be saved");
      // The new row's key is read inside the transaction, right after the insert on this
      // connection.
      key = sqlite3_last_insert_rowid(db_->handle());
    });
    // The new record joins the end; the current record stays current.
    keys_.push_back(key);
  }
  // Reached only after a successful write: a raise above skips these lines, so the edit stays in
  // progress for another Update.
  forgetRows();
  editMode_ = dbEditNone;
  overwrite_ = false;
  buffer_.clear();
  assigned_.clear();
}

void Recordset::remove() {
  requireUpdatable();
  requireCurrent();
  const int64_t key = keys_[static_cast<size_t>(position_)];
  // Deleted only while the row still holds what this recordset read of it
  // (at Edit during an edit, else at this move, if it was read).
  std::vector<Variant> read;
  if (!overwrite_) {
    if (editMode_ == dbEditInProgress) {
      read = original_;
    } else if (checked_ == position_) {
      const auto row = currentRecord();  // 3167 when it is gone
      read.assign(row.begin(), row.end());
    }
  }
  // compared lists every column when a read is known and none otherwise, so without a read, or
  // with overwrite_ set, only the key decides.
  std::vector<size_t> compared(read.size());
  std::iota(compared.begin(), compared.end(), size_t{0});
  db_->inTransaction([&] {
    Statement s = db_->prepare("DELETE FROM " + quoteName(*table_) + rowTest(1, compared));
    bindRowTest(s.get(), 1, key, compared, read);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_DONE) db_->raiseLast(rc, u"The record could not be deleted");
    // During an edit refuseUnchangedRow always raises, so the lines after it run only when there
    // is no edit.
    if (sqlite3_changes(db_->handle()) != 1) {
      if (editMode_ == dbEditInProgress)
        refuseUnchangedRow(key, u"the record since Edit read it",
                           u"CancelUpdate and read the record again, or Delete once more to delete it all the same.");
      // Without an edit the fields show the other connection's change at
      // once (CancelUpdate has nothing to cancel).
      forgetRows();
      refuseUnchangedRow(key, u"the record since this move read it",
                         u"Its fields now show that change; Delete once more to delete it all the same.");
    }
  });
  // keys_ loses the key, so the following record now sits at position_; deleted_ keeps it from
  // being current until a move.
  keys_.erase(keys_.begin() + position_);
  forgetRows();
  deleted_ = true;
  overwrite_ = false;
  editMode_ = dbEditNone;
  buffer_.clear();
  assigned_.clear();
}

// Each call gets the next handle number; the shared_ptr lets moved() keep a function alive while
// it runs.
int32_t Recordset::onMove(std::function<void()> f) {
  const int32_t handle = nextHandle_++;
  observers_.emplace_back(handle, std::make_shared<const std::function<void()>>(std::move(f)));
  return handle;
}

void Recordset::disconnectMove(int32_t handle) {
  // Removes every observer with that handle; an unknown handle removes nothing.
  std::erase_if(observers_, [handle](const auto& o) { return o.first == handle; });
}

Variant Recordset::FieldsMember() {
  // The Fields object is held only weakly: while a script holds it, every request returns that
  // same object, and once it is released a new one is made.
  Ref<Fields> fields = fields_.lock();
  if (!fields) {
    fields = makeRef<Fields>(Ref<Recordset>(this));
    fields_ = fields;
  }
  return Variant(ObjectRef(std::move(fields)));
}

namespace {
// Describes the members that scripts see, with their help texts; builtOnce builds the description
// on first use.
[[gnu::noinline]] ClassInfo makeRecordsetInfo() {
  return ClassInfo(u"Recordset")
      .get<&Recordset::Name>(u"Name", {}, u"The record source it was opened from.")
      .get<&Recordset::RecordCount>(u"RecordCount", {}, u"The number of records, exact from the start.")
      .get<&Recordset::AbsolutePosition>(u"AbsolutePosition", {},
                                         u"The position of the current record, from 0; -1 without one. The "
                                         u"Move methods change it.")
      .get<&Recordset::BOF>(u"BOF", {}, u"True before the first record, or with no records.")
      .get<&Recordset::EOF_>(u"EOF", {}, u"True after the last record, or with no records.")
      .get<&Recordset::EditMode>(u"EditMode", {}, u"0 no edit, 1 Edit in progress, 2 AddNew in progress.")
      .get<&Recordset::Updatable>(u"Updatable", {},
                                  u"True for a table or dynaset over a table that is not read-only.")
      .get<&Recordset::FieldsMember>(u"Fields", {},
                                     u"The fields of the current record: Fields(\"name\") or Fields(0) is one "
                                     u"Field, Fields.Count their number.")
      .method<&Recordset::MoveFirst>(u"MoveFirst", {}, u"Makes the first record current (3021 without records).")
      .method<&Recordset::MovePrevious>(u"MovePrevious", {},
                                        u"Makes the previous record current; before the first, BOF is True.")
      .method<&Recordset::MoveNext>(u"MoveNext", {},
                                    u"Makes the next record current; after the last, EOF is True.")
      .method<&Recordset::MoveLast>(u"MoveLast", {}, u"Makes the last record current (3021 without records).")
      .method<&Recordset::Edit>(u"Edit", {},
                                u"Starts changing the current record: its fields are read afresh into the edit.")
      .method<&Recordset::AddNew>(u"AddNew", {}, u"Starts a new record, its fields Null until set.")
      .method<&Recordset::Update>(u"Update", {},
                                  u"Saves the Edit or AddNew in one transaction. A failure writes nothing and "
                                  u"keeps the edit in progress, to try again. An Edit writes only the fields it "
                                  u"changes, and only while they still hold what they held at Edit: when "
                                  u"another connection changed one of them, 3197 (CancelUpdate reads the "
                                  u"record again; a second Update writes over the change), when it deleted "
                                  u"the record, 3167. Another connection's change to other fields is kept, "
                                  u"and the record read after the Update shows both.")
      .method<&Recordset::CancelUpdate>(u"CancelUpdate", {},
                                        u"Drops the Edit or AddNew in progress; after an Edit the record is read "
                                        u"afresh.")
      .method<&Recordset::Delete>(u"Delete", {},
                                  u"Deletes the current record in one transaction; a move makes another one "
                                  u"current. It refuses with 3197 when another connection changed any field "
                                  u"of the record since it was read here (at Edit or the move), and 3167 "
                                  u"when it deleted it.")
      .plainInScripts();
}
}  // namespace

const ClassInfo& Recordset::info() {
  return builtOnce<makeRecordsetInfo>();
}

// A string index (base type BSTR) finds a field by name and raises 3265 naming it when absent; any
// other index is converted to a Long and must lie in 0..fieldCount()-1.
Variant Fields::Item(Variant& index) {
  const Variant& v = index.deref();
  int32_t i = -1;
  if (v.baseType() == VT_BSTR) {
    i = rs_->fieldIndex(v.vt() == VT_BSTR ? BStrView(v.asBStr()) : BStrView(toBStr(v)));
    if (i < 0) raise(daterr::ItemNotFound, u"The field '" + toBStr(v) + u"' is not in this recordset.");
  } else {
    i = toI4(v);
    if (i < 0 || i >= rs_->fieldCount()) raise(daterr::ItemNotFound, u"Item not found in this collection.");
  }
  return Variant(ObjectRef(item(i)));
}

// Looks up a part by an ASCII name; an absent field gives an empty reference instead of raising.
ObjectRef Fields::itemNamed(std::string_view asciiName) {
  const int32_t i = rs_->fieldIndex(asciiName);
  return i < 0 ? ObjectRef() : ObjectRef(item(i));
}

// Keeps one weak Field per index and grows items_ as needed, so a Field stays the same object
// while anyone holds it. The index is not range-checked here; callers check it.
Ref<Field> Fields::item(int32_t i) {
  if (static_cast<size_t>(i) >= items_.size()) items_.resize(static_cast<size_t>(i) + 1);
  Ref<Field> field = items_[static_cast<size_t>(i)].lock();
  if (!field) {
    field = makeRef<Field>(rs_, i);
    items_[static_cast<size_t>(i)] = field;
  }
  return field;
}

// Makes a Field for each column in column order, so the collection can be walked.
std::vector<Variant> Fields::items() {
  std::vector<Variant> out;
  for (int32_t i = 0; i < rs_->fieldCount(); ++i) out.emplace_back(ObjectRef(item(i)));
  return out;
}

namespace {
// Fields is described with Item as its default member and as part of its parent, and can peek a
// field by name.
[[gnu::noinline]] ClassInfo makeFieldsInfo() {
  return ClassInfo(u"Fields")
      .get<&Fields::Count>(u"Count", {}, u"The number of fields.")
      .get<&Fields::Item>(u"Item", {in(u"Index")},
                          u"The default member: a field by its name (without regard to case) or its position "
                          u"from 0; 3265 for another.")
      .peeksPart<&Fields::itemNamed>()
      .defaultMember(u"Item")
      .walksItems<&Fields::items>()
      .partOfParent()
      .plainInScripts();
}
}  // namespace

const ClassInfo& Fields::info() {
  return builtOnce<makeFieldsInfo>();
}

namespace {
[[gnu::noinline]] ClassInfo makeFieldInfo() {
  return ClassInfo(u"Field")
      .get<&Field::Name>(u"Name", {}, u"The field's name.")
      .get<&Field::Value>(u"Value", {},
                          u"The default member: the field of the current record, or of the edit during Edit or "
                          u"AddNew; it can be written only then (3020 otherwise). An integer beyond 32 bits is a "
                          u"64-bit integer (VT_I8), whole for a caller that keeps 64-bit integers; a script's "
                          u"Number holds it exactly up to 2^53 and beyond that as the nearest Number. A field "
                          u"given the value it held at Edit is not written.")
      .peeksValue<&Field::peekValue>()
      .let<&Field::letValue>(u"Value", {in(u"Value")})
      .defaultMember(u"Value")
      .partOfParent()
      .plainInScripts();
}
}  // namespace

const ClassInfo& Field::info() {
  return builtOnce<makeFieldInfo>();
}

}  // namespace svx::data

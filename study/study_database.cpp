#include "study/study_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "engine/atomic_file.h"
#include "engine/table_file.h"
#include "settings/number_text.h"
#include "study/database_columns.h"
#include "study/table_file_reader.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

// A failure of the database itself (not of a run's tables): the build stops.
struct DatabaseFailure {
  std::string reason;
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? between : "") + parts[i];
  return text;
}

// Why SQLite failed, in the system's words where a file operation failed:
// SQLite says "database or disk is full" for a full disk and "disk I/O error"
// for any other failed write, while the user needs "No space left on device"
// or "File too large". The database file keeps the reason of its last failure.
std::string reason_of(sqlite3* db, int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_FULL) return std::strerror(ENOSPC);
  if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
    int system = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &system) != SQLITE_OK || system == 0)
      system = sqlite3_system_errno(db);
    if (system != 0) return std::strerror(system);
  }
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

class Connection {
 public:
  explicit Connection(const std::string& path) {
    // One thread uses the connection, so SQLite need not lock it on every
    // call (a tenth of the time of a large build).
    const int code = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
      const DatabaseFailure failure{reason_of(db_, code)};
      sqlite3_close_v2(db_);  // the destructor of an object never made is not run
      throw failure;
    }
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  void exec(const std::string& sql) {
    if (const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); code != SQLITE_OK)
      throw DatabaseFailure{reason_of(db_, code)};
  }
  // Closes the database, writing what it still holds; throws when that fails.
  void close() {
    if (const int code = sqlite3_close(db_); code != SQLITE_OK) throw DatabaseFailure{reason_of(db_, code)};
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared INSERT, bound field by field and run once per row.
class Insert {
 public:
  Insert(Connection& db, const std::string& table, std::size_t columns) : db_(db) {
    std::vector<std::string> marks(columns, "?");
    const std::string sql = "INSERT INTO " + table + " VALUES (" + joined(marks, ",") + ")";
    if (const int code = sqlite3_prepare_v3(db.handle(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        code != SQLITE_OK)
      throw DatabaseFailure{reason_of(db.handle(), code)};
  }
  ~Insert() { sqlite3_finalize(stmt_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;

  // Binds the values from column `first` on (1-based).
  void bind(int first, const std::vector<FieldValue>& values) {
    for (const FieldValue& v : values) bind(first++, v);
  }
  void bind(int at, const FieldValue& v) {
    if (const int64_t* i = std::get_if<int64_t>(&v))
      check(sqlite3_bind_int64(stmt_, at, *i));
    else if (const double* d = std::get_if<double>(&v))
      check(sqlite3_bind_double(stmt_, at, *d));
    else
      check(sqlite3_bind_null(stmt_, at));
  }
  void bind(int at, const std::optional<std::string>& text) {
    if (text)
      check(sqlite3_bind_text(stmt_, at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT));
    else
      check(sqlite3_bind_null(stmt_, at));
  }
  void run() {
    const int code = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    if (code != SQLITE_DONE) throw DatabaseFailure{reason_of(db_.handle(), code)};
  }

 private:
  void check(int code) {
    if (code != SQLITE_OK) throw DatabaseFailure{reason_of(db_.handle(), code)};
  }
  Connection& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

std::string column_list(const std::vector<DatabaseColumn>& columns) {
  std::vector<std::string> parts;
  for (const DatabaseColumn& c : columns) parts.push_back(quoted(c.name) + " " + c.type);
  return joined(parts, ", ");
}

std::vector<std::string> names_of(const std::vector<DatabaseColumn>& columns) {
  std::vector<std::string> names;
  for (const DatabaseColumn& c : columns) names.push_back(c.name);
  return names;
}

// The columns of each table, and what the views hold.
struct Schema {
  std::vector<DatabaseColumn> keys, summary, cycles, agents;

  explicit Schema(const std::vector<std::string>& key_names)
      : summary(database_columns(run_summary_shape())),
        cycles(database_columns(detailed_table_shape())),
        agents(database_columns(one_cycle_table_shape())) {
    for (const std::string& k : key_names) keys.push_back(key_column(k));
  }

  std::vector<DatabaseColumn> runs() const {
    std::vector<DatabaseColumn> all = {{"run", "INTEGER PRIMARY KEY"},
                                       {"seed", "INTEGER NOT NULL"},
                                       {"status", "TEXT"},
                                       {"build", "TEXT"}};
    all.insert(all.end(), keys.begin(), keys.end());
    all.insert(all.end(), summary.begin(), summary.end());
    return all;
  }

  // Two columns that a view would show under one name; nothing when there are none.
  std::optional<std::string> clash() const {
    for (const std::vector<DatabaseColumn>* joined : {&cycles, &agents}) {
      std::vector<std::string> names = names_of(runs());
      for (const std::string& n : names_of(*joined)) names.push_back(n);
      if (std::optional<std::string> same = same_names(names)) return same;
    }
    return std::nullopt;
  }

  std::string create_sql() const {
    std::string sql;
    sql += "CREATE TABLE schema_version (version INTEGER NOT NULL, written_by TEXT);\n";
    sql += "CREATE TABLE plan (line INTEGER PRIMARY KEY, name TEXT NOT NULL, value TEXT);\n";
    sql += "CREATE TABLE runs (" + column_list(runs()) + ");\n";
    sql += "CREATE TABLE cycles (run INTEGER NOT NULL REFERENCES runs (run), " + column_list(cycles) + ");\n";
    sql += "CREATE UNIQUE INDEX cycles_by_run ON cycles (run, " + quoted(cycles.front().name) + ");\n";
    sql += "CREATE TABLE one_cycle (run INTEGER NOT NULL REFERENCES runs (run), " + column_list(agents) + ");\n";
    sql += "CREATE UNIQUE INDEX one_cycle_by_run ON one_cycle (run, " + quoted(agents.front().name) + ");\n";
    sql += "CREATE TABLE left_out (run INTEGER PRIMARY KEY, seed INTEGER, reason TEXT NOT NULL);\n";
    sql += view_sql("run_cycles", "cycles", cycles);
    sql += view_sql("run_agents", "one_cycle", agents);
    return sql;
  }

  static std::string view_sql(const char* view, const char* table, const std::vector<DatabaseColumn>& columns) {
    std::vector<std::string> selected = {"runs.*"};
    for (const DatabaseColumn& c : columns) selected.push_back(std::string(table) + "." + quoted(c.name));
    return std::string("CREATE VIEW ") + view + " AS SELECT " + joined(selected, ", ") + " FROM runs JOIN " + table +
           " ON " + table + ".run = runs.run;\n";
  }
};

// Binds a key's value as its column holds it: a number when it reads as one
// by the settings file's rules, else the text as it stands.
void bind_key(Insert& insert, int at, const DatabaseColumn& column, const std::string& text, char decimal_separator) {
  if (std::strcmp(column.type, "INTEGER") == 0) {
    if (const std::optional<long long> v = to_integer(text)) return insert.bind(at, FieldValue(int64_t{*v}));
  } else if (std::strcmp(column.type, "REAL") == 0) {
    if (const std::optional<double> v = to_real(with_decimal_separator(text, decimal_separator), decimal_separator))
      return insert.bind(at, FieldValue(*v));
  }
  insert.bind(at, std::optional<std::string>(text));
}

// Why the input cannot be built; "" when it can.
std::string input_problem(const DatabaseInput& input, const Schema& schema) {
  for (std::size_t i = 0; i < input.keys.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (same_names({schema.keys[j].name, schema.keys[i].name}))
        return "the keys " + input.keys[j] + " and " + input.keys[i] + " are one column";
  if (std::optional<std::string> clash = schema.clash()) return "the columns " + *clash + " would be one";
  std::set<std::size_t> indices;
  for (const DatabaseRun& r : input.runs) {
    if (r.values.size() != input.keys.size())
      return "run " + std::to_string(r.index) + " has " + std::to_string(r.values.size()) + " key values for " +
             std::to_string(input.keys.size()) + " keys";
    if (!indices.insert(r.index).second) return "run " + std::to_string(r.index) + " is given twice";
  }
  for (const LeftOutRun& r : input.left_out)
    if (!indices.insert(r.index).second) return "run " + std::to_string(r.index) + " is given twice";
  return "";
}

// Writes a run's rows: its line of runs, its cycles and its agents.
class RunWriter {
 public:
  RunWriter(Connection& db, const Schema& schema, const DatabaseInput& input)
      : schema_(schema),
        input_(input),
        runs_(db, "runs", schema.runs().size()),
        cycles_(db, "cycles", schema.cycles.size() + 1),
        agents_(db, "one_cycle", schema.agents.size() + 1) {}

  // "" or why the run's tables could not be read (its rows are then the
  // caller's to take out again).
  std::string write(const DatabaseRun& run, DatabaseBuilt& built) {
    std::vector<FieldValue> summary;
    if (std::string why = read_summary(run, summary); !why.empty()) return why;
    static const std::size_t n_cycles = column_index(run_summary_shape(), "n_cycles");
    const int64_t* cycles_run = std::get_if<int64_t>(&summary[n_cycles]);

    runs_.bind(1, FieldValue(static_cast<int64_t>(run.index)));
    runs_.bind(2, FieldValue(static_cast<int64_t>(run.seed)));
    std::optional<std::string> status;
    if (run.cycles > 0 && cycles_run) status = *cycles_run < run.cycles ? "died out" : "complete";
    runs_.bind(3, status);
    runs_.bind(4, run.build);
    int at = 5;
    for (std::size_t k = 0; k < schema_.keys.size(); ++k, ++at)
      bind_key(runs_, at, schema_.keys[k], run.values[k], input_.decimal_separator);
    runs_.bind(at, summary);
    runs_.run();

    std::size_t cycles = 0, agents = 0;
    if (!run.detailed.empty())
      if (std::string why = write_rows(run, run.detailed, detailed_table_shape(), cycles_, cycles); !why.empty())
        return why;
    if (!run.one_cycle.empty())
      if (std::string why = write_rows(run, run.one_cycle, one_cycle_table_shape(), agents_, agents); !why.empty())
        return why;
    built.cycles += cycles;
    built.agents += agents;
    ++built.runs;
    return "";
  }

 private:
  std::string read_summary(const DatabaseRun& run, std::vector<FieldValue>& summary) {
    TableFileReader reader(run.summary, run_summary_shape(), input_.decimal_separator);
    if (!reader.next(summary))
      return reader.problem().empty() ? run.summary.string() + ": it holds no run's line" : reader.problem();
    std::vector<FieldValue> more;
    if (reader.next(more)) return run.summary.string() + ": it holds more than one run's line";
    return reader.problem();
  }

  std::string write_rows(const DatabaseRun& run, const fs::path& path, const TableShape& table, Insert& insert,
                         std::size_t& rows) {
    TableFileReader reader(path, table, input_.decimal_separator);
    while (reader.next(row_)) {
      insert.bind(1, FieldValue(static_cast<int64_t>(run.index)));
      insert.bind(2, row_);
      insert.run();
    }
    rows = reader.rows();
    return reader.problem();
  }

  const Schema& schema_;
  const DatabaseInput& input_;
  Insert runs_, cycles_, agents_;
  std::vector<FieldValue> row_;
};

void write_plan(Connection& db, const DatabaseInput& input) {
  Insert plan(db, "plan", 3);
  for (std::size_t i = 0; i < input.plan_lines.size(); ++i) {
    const std::string& line = input.plan_lines[i];
    const std::size_t colon = line.find(": ");
    plan.bind(1, FieldValue(static_cast<int64_t>(i + 1)));
    plan.bind(2, std::optional<std::string>(line.substr(0, colon)));
    plan.bind(3, colon == std::string::npos ? std::nullopt : std::optional<std::string>(line.substr(colon + 2)));
    plan.run();
  }
}

void write_left_out(Insert& left_out, const LeftOutRun& run) {
  left_out.bind(1, FieldValue(static_cast<int64_t>(run.index)));
  left_out.bind(2, run.seed ? FieldValue(static_cast<int64_t>(*run.seed)) : FieldValue());
  left_out.bind(3, std::optional<std::string>(run.reason));
  left_out.run();
}

// Writes every table into the open, empty database.
void write_database(Connection& db, const Schema& schema, const DatabaseInput& input, DatabaseBuilt& built,
                    const DatabaseProgress& progress) {
  // The file is new and is renamed into place only when whole, so SQLite's
  // own journal protects nothing; it is kept in memory only so that a run
  // whose tables cannot be read can be taken out again. The file is forced to
  // the disk once, after the last write. Pages of 16 KiB hold some 50 rows of
  // the cycles each: a quarter less time than SQLite's 4 KiB, and a smaller file.
  db.exec("PRAGMA page_size = 16384; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;"
          "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -32768;");
  db.exec("BEGIN;");
  db.exec(schema.create_sql());
  {
    Insert version(db, "schema_version", 2);
    version.bind(1, FieldValue(int64_t{kStudyDatabaseVersion}));
    version.bind(2, input.written_by);
    version.run();
  }
  write_plan(db, input);

  // Runs in index order, so that the rows of every table are appended in
  // the order of their index.
  std::vector<const DatabaseRun*> runs;
  for (const DatabaseRun& r : input.runs) runs.push_back(&r);
  std::sort(runs.begin(), runs.end(), [](const DatabaseRun* a, const DatabaseRun* b) { return a->index < b->index; });
  std::vector<LeftOutRun> left_out = input.left_out;
  {
    RunWriter writer(db, schema, input);
    for (const DatabaseRun* run : runs) {
      db.exec("SAVEPOINT run;");
      if (std::string why = writer.write(*run, built); !why.empty()) {
        db.exec("ROLLBACK TO run;");
        built.unreadable.push_back({run->index, run->seed, why});
        left_out.push_back(built.unreadable.back());
      }
      db.exec("RELEASE run;");
      if (progress) progress(built.runs + built.unreadable.size(), runs.size());
    }
  }
  std::sort(left_out.begin(), left_out.end(),
            [](const LeftOutRun& a, const LeftOutRun& b) { return a.index < b.index; });
  Insert insert(db, "left_out", 3);
  for (const LeftOutRun& r : left_out) write_left_out(insert, r);
  built.left_out = left_out.size();
  db.exec("COMMIT;");
}

// Forces the file's bytes to the disk; "" or why not.
std::string sync_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  return ok ? "" : std::strerror(error);
}

}  // namespace

DatabaseBuilt build_study_database(const fs::path& database, const DatabaseInput& input,
                                   const DatabaseProgress& progress) {
  DatabaseBuilt built;
  const Schema schema(input.keys);
  if (std::string why = input_problem(input, schema); !why.empty()) {
    built.error = database.string() + ": " + why;
    return built;
  }
  std::string temporary;
  const int fd = create_unpredictable_file(database.string(), temporary);
  if (fd < 0) {
    built.error = database.string() + ": " + std::strerror(errno);
    return built;
  }
  ::close(fd);
  std::string why;
  try {
    Connection db(temporary);
    write_database(db, schema, input, built, progress);
    db.close();
    why = sync_file(temporary);
  } catch (const DatabaseFailure& failure) {
    why = failure.reason;
  }
  if (why.empty() && ::rename(temporary.c_str(), database.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) {
    ::unlink(temporary.c_str());
    built = DatabaseBuilt{};
    built.error = database.string() + ": " + why;
    return built;
  }
  sync_folder(database.has_parent_path() ? database.parent_path() : fs::path("."));
  return built;
}

}  // namespace kivra::study

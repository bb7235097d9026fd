// The table engine against SQLite, measured in one run on 1,000,000 records
// with two orders (a 10-character upper-cased text key and a numeric key):
// load, 100,000 random exact seeks reading one field, a full scan summing a
// numeric field, 10,000 random updates of an indexed field, and building
// both orders anew over the loaded records (as a reorganisation or an
// upgrade of the files does).
//
// SQLite: an indexed table, prepared statements, one transaction for the
// load (and one for the updates). The engine: the table opened exclusively
// for the load (as a bulk load is done), shared for the other operations
// (as the suite opens its tables), and exclusively once more for comparison.
// Ratios printed at the end are SQLite time / engine time (>= 1: the engine
// is at least as fast).
#include "bench/support/smoke.h"
#include "platform/xbase/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace xbase;

namespace {

// Both engines use the same counts. kRecords also bounds randomRecords, so a pick is in range for
// names and values, and pick i stands for record number i + 1.
const int kRecords = benchsupport::sized(1000000, 2000);
const int kSeeks = benchsupport::sized(100000, 200);
const int kUpdates = benchsupport::sized(10000, 100);

// The input rows and the folder that holds both database files. The files outlive a single
// benchmark: the load writes them and the seeks, scans, builds and updates open them again, so a
// load has to run before the others of its engine.
struct Data {
    std::filesystem::path dir;
    std::vector<std::string> names;
    std::vector<double> values;
    Data() {
        // mkdtemp replaces the six X characters in place, so the path has to sit in a writable
        // string; the same string then holds the name of the folder created.
        std::string pattern = (std::filesystem::temp_directory_path() / "xbase-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        // The fixed seed gives the same names and values on each run, so times from different runs
        // rest on the same rows.
        std::mt19937 rng(42);
        names.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            std::string s(10, 'A');
            for (char& c : s)
                c = static_cast<char>('a' + rng() % 26); // lower case: the key upper-cases it
            names.push_back(s);
            // Gives 0.00 to 9999.99 in steps of a hundredth: a draw of 123456 becomes 1234.56.
            // That fits the two decimals of the WERT field.
            values.push_back(static_cast<double>(rng() % 1000000) / 100);
        }
    }
    ~Data() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dbf() const { return (dir / "BENCH.DBF").string(); }
    std::string sqlite() const { return (dir / "bench.sqlite").string(); }
};

// Built on the first call. Both load functions call it before they start their clock, so
// generating the rows is not part of a measured time.
Data& data() {
    static Data d;
    return d;
}

// Seconds by benchmark name, filled by record() and read by main for the ratios. The map is
// sorted, so the exclusive variant of an operation is printed before the shared one.
std::map<std::string, double>& seconds() {
    static std::map<std::string, double> s;
    return s;
}

// Makes the key text that the order UPPER(NAME) holds for a stored lower-case name: 'a' (97) less
// 32 is 'A' (65). Bytes outside a to z stay as they are.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// Stops the clock on entry, so whatever ran between `start` and this call counts and whatever
// follows does not. The benchmarks are registered with manual time and take their time from
// SetIterationTime; the same figure goes into the table of ratios.
void record(benchmark::State& state, const std::string& name, std::chrono::steady_clock::time_point start) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds()[name] = s;
}

void check(int rc, sqlite3* db) {
    // Three codes are no failure: SQLITE_OK from most calls, and SQLITE_DONE or SQLITE_ROW from
    // sqlite3_step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// --- load ------------------------------------------------------------------

void xbaseLoad(benchmark::State& state) {
    for (auto _ : state) {
        // The field positions used by put and get follow this list: 0 is NAME, 1 is NR, 2 is WERT.
        Table::create(data().dbf(), {{"NAME", 'C', 10}, {"NR", 'N', 10, 0}, {"WERT", 'N', 12, 2}});
        const auto start = std::chrono::steady_clock::now();
        // The flag is the shared one, so false opens the table exclusively.
        Table t(data().dbf(), {false});
        // Both orders are there before the first record, as the two SQLite indexes are, so the
        // load is timed with the orders in place on either side.
        t.createOrder("NAME", "UPPER(NAME)");
        t.createOrder("NR", "NR");
        for (int i = 0; i < kRecords; ++i) {
            t.append();
            t.put(0, Value::text(data().names[i]));
            t.put(1, Value::number(i + 1));
            t.put(2, Value::number(data().values[i]));
        }
        // Closing lies inside the measured time, as the COMMIT and the close do on the SQLite
        // side.
        t.close();
        record(state, "load/xbase", start);
    }
}

void sqliteLoad(benchmark::State& state) {
    for (auto _ : state) {
        // CREATE TABLE would fail on a file that already holds the table. A file that is not there
        // is no error here.
        std::filesystem::remove(data().sqlite());
        const auto start = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        check(sqlite3_open(data().sqlite().c_str(), &db), db);
        check(sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, nr INTEGER, wert REAL);"
                               "CREATE INDEX t_name ON t(name); CREATE INDEX t_nr ON t(nr);",
                           nullptr, nullptr, nullptr),
              db);
        // Without this, each INSERT would be a transaction of its own and pay for its own commit.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO t(id, name, nr, wert) VALUES (?, ?, ?, ?)", -1, &insert, nullptr), db);
        for (int i = 0; i < kRecords; ++i) {
            // The index t_name is on the plain column, so the name is stored upper-cased; this
            // does the work that UPPER(NAME) does for the engine's order.
            const std::string name = upperAscii(data().names[i]);
            // The id equals the engine's record number, index 0 being 1, so that sqliteUpdate
            // reaches the same row as goTo(i + 1).
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, i + 1);
            sqlite3_bind_double(insert, 4, data().values[i]);
            check(sqlite3_step(insert), db);
            // A statement has to be reset before it can be bound and stepped again.
            sqlite3_reset(insert);
        }
        // The statement is finalized before the close, because sqlite3_close refuses a connection
        // that still has open statements.
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        record(state, "load/sqlite", start);
    }
}

// --- seeks -----------------------------------------------------------------

std::vector<int> randomRecords(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<int>(rng() % kRecords));
    return out;
}

void xbaseSeek(benchmark::State& state, bool shared) {
    const auto picks = randomRecords(kSeeks, 7);
    for (auto _ : state) {
        // Opening the table and selecting the order stay outside the clock, as opening and
        // preparing do in sqliteSeek.
        Table t(data().dbf(), {shared});
        t.setOrder("NAME");
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i : picks) {
            // Each pick was loaded, so a miss means the file does not hold the generated names and
            // the run stops. The updates change names in the files but not in data().names, so the
            // seeks have to run before them.
            if (!t.seek(Value::text(upperAscii(data().names[i])), SeekMode::Exact))
                std::abort();
            sum += t.get(1).asNumber();
        }
        record(state, shared ? "seek/xbase shared" : "seek/xbase exclusive", start);
        // Using the sum keeps the compiler from dropping the field reads that feed it.
        benchmark::DoNotOptimize(sum);
    }
}

void sqliteSeek(benchmark::State& state) {
    const auto picks = randomRecords(kSeeks, 7);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open(data().sqlite().c_str(), &db), db);
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT nr FROM t WHERE name = ?", -1, &q, nullptr), db);
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i : picks) {
            const std::string name = upperAscii(data().names[i]);
            // SQLITE_STATIC makes no copy of the text. That holds here because `name` lives until
            // after the step and the reset of the same pass.
            sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            if (sqlite3_step(q) != SQLITE_ROW)
                std::abort();
            sum += sqlite3_column_int(q, 0);
            // Ends the query after its first row, so the next name can be bound.
            sqlite3_reset(q);
        }
        record(state, "seek/sqlite", start);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
}

// --- scan ------------------------------------------------------------------

void xbaseScan(benchmark::State& state, bool shared) {
    for (auto _ : state) {
        Table t(data().dbf(), {shared});
        t.setOrder(0);
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (t.goTop(); !t.eof(); t.skip())
            sum += t.get(2).asNumber();
        record(state, shared ? "scan/xbase shared" : "scan/xbase exclusive", start);
        benchmark::DoNotOptimize(sum);
    }
}

void sqliteScan(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open(data().sqlite().c_str(), &db), db);
        sqlite3_stmt* q = nullptr;
        // No index holds wert, so SQLite has to walk the table itself.
        check(sqlite3_prepare_v2(db, "SELECT wert FROM t", -1, &q, nullptr), db);
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW)
            sum += sqlite3_column_double(q, 0);
        record(state, "scan/sqlite", start);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
}

// --- building the orders ---------------------------------------------------

void xbaseBuild(benchmark::State& state) {
    for (auto _ : state) {
        Table t(data().dbf(), {false});
        const auto start = std::chrono::steady_clock::now();
        t.reindex();
        // The close counts as part of the build, so work left until then is measured too.
        t.close();
        record(state, "build/xbase", start);
    }
}

void sqliteBuild(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open(data().sqlite().c_str(), &db), db);
        const auto start = std::chrono::steady_clock::now();
        // Naming the table rebuilds all its indexes, t_name and t_nr, which matches the two orders
        // of reindex(). Outside a transaction the statement commits before it returns.
        check(sqlite3_exec(db, "REINDEX t", nullptr, nullptr, nullptr), db);
        record(state, "build/sqlite", start);
        sqlite3_close(db);
    }
}

// --- updates ---------------------------------------------------------------

std::string randomName(std::mt19937& rng) {
    std::string s(10, 'A');
    for (char& c : s)
        c = static_cast<char>('a' + rng() % 26);
    return s;
}

void xbaseUpdate(benchmark::State& state, bool shared) {
    const auto picks = randomRecords(kUpdates, 11);
    for (auto _ : state) {
        Table t(data().dbf(), {shared});
        std::mt19937 rng(5);
        const auto start = std::chrono::steady_clock::now();
        for (int i : picks) {
            // Record numbers start at 1, while the picks are indexes from 0.
            t.goTo(static_cast<std::uint32_t>(i + 1));
            if (!t.lockRecord())
                std::abort();
            t.put(0, Value::text(randomName(rng)));
            t.unlock(); // writes the record and its keys
        }
        // Inside the measured time, as the COMMIT is in sqliteUpdate.
        t.commit();
        record(state, shared ? "update/xbase shared" : "update/xbase exclusive", start);
    }
}

void sqliteUpdate(benchmark::State& state) {
    const auto picks = randomRecords(kUpdates, 11);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open(data().sqlite().c_str(), &db), db);
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "UPDATE t SET name = ? WHERE id = ?", -1, &q, nullptr), db);
        std::mt19937 rng(5);
        const auto start = std::chrono::steady_clock::now();
        // The transaction starts after the clock, so its whole cost, from BEGIN to COMMIT, belongs
        // to the updates.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (int i : picks) {
            const std::string name = upperAscii(randomName(rng));
            sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(q, 2, i + 1);
            check(sqlite3_step(q), db);
            sqlite3_reset(q);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        record(state, "update/sqlite", start);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
}

// The benchmarks run in the order they are registered, and that order matters: the loads create
// the files, and the updates come last because they replace names that the seeks look up.
void registerAll() {
    auto reg = [](const char* name, auto fn) {
        // One iteration is one whole pass over the data, so the time reported is that of the
        // complete operation. UseManualTime takes the value set by record() in place of the
        // library's own clock.
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    reg("load/xbase", xbaseLoad);
    reg("load/sqlite", sqliteLoad);
    reg("seek/xbase shared", [](benchmark::State& s) { xbaseSeek(s, true); });
    reg("seek/xbase exclusive", [](benchmark::State& s) { xbaseSeek(s, false); });
    reg("seek/sqlite", sqliteSeek);
    reg("scan/xbase shared", [](benchmark::State& s) { xbaseScan(s, true); });
    reg("scan/xbase exclusive", [](benchmark::State& s) { xbaseScan(s, false); });
    reg("scan/sqlite", sqliteScan);
    reg("build/xbase", xbaseBuild);
    reg("build/sqlite", sqliteBuild);
    reg("update/xbase shared", [](benchmark::State& s) { xbaseUpdate(s, true); });
    reg("update/xbase exclusive", [](benchmark::State& s) { xbaseUpdate(s, false); });
    reg("update/sqlite", sqliteUpdate);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSQLite time / engine time (>= 1: the engine is at least as fast)\n");
    for (const char* op : {"load", "seek", "scan", "build", "update"}) {
        // An operation whose SQLite side did not run, for example because a filter on the command
        // line left it out, has no entry and gets no line.
        const auto sqlite = seconds().find(std::string(op) + "/sqlite");
        if (sqlite == seconds().end())
            continue;
        // Matches by prefix, so "seek/xbase" finds both the shared and the exclusive variant. With
        // 0.500 s for SQLite and 0.250 s for the engine the line shows 2.00.
        for (const auto& [name, s] : seconds())
            if (name.rfind(std::string(op) + "/xbase", 0) == 0)
                std::printf("  %-24s %6.2f  (%.3f s against %.3f s)\n", name.c_str(), sqlite->second / s, s,
                            sqlite->second);
    }
    return 0;
}

// The demo's list cube "Umsatzliste" over 1,000,000 order lines: the query runner fills its list
// and writes the CSV export, against a plain ODBC fetch loop that writes the same CSV (same
// value forms, same order) in the same run. Prints both times and the memory each takes at its
// peak above what the process held before, their ratios (target: within 1.2 times each) and
// whether the two files are equal; exits non-zero when a target is missed or the files differ.
// Also: how soon the runner's window shows the first rows, against the first row of a plain
// loop over a streaming statement, and the memory the process holds once the runner's window
// has closed, against what it held before the first round.
//
//   bench_query_runner [lines]     (default 1000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "core/dictionary/dictionary.h"
#include "core/dictionary/globals.h"
#include "core/helpers/text_helpers.h"
#include "demo/demo_folder.h"
#include "queries/exports/query_exports.h"
#include "queries/runner/query_runner.h"
#include "runtime/data/streaming_connect.h"
#include "runtime/os/files.h"
#include "runtime/os/process.h"
#include "runtime/text/strings.h"
#include "runtime/thread/thread.h"
#include "runtime/ui/headless_display.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0;
}

// Memory given back, the peak set to now: the peak read after some work is that work's.
double startPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusMb("VmRSS");
}

struct Field {
    std::string expression, alias, type;
};

// The cube's statement and fields as the runner reads them.
bool readCube(rt::Long& id, std::string& statement, std::vector<Field>& fields) {
    bool found = false;
    int t = rt::startThread([&] {
        InitDictionary();
        Relate.VOQCubeKopf->open();
        CUBK.CubeName = "Umsatzliste";
        if (Access.VOQCubeKopf->fetch("CUBK:KeyCubeName") == 0) {
            found = true;
            id = CUBK.ID;
            statement = CUBK.BigQuery.clipped();
            CUBD.ID_CUBK = id;
            CUBD.PosNr = 1;
            Access.VOQCubeDetail->setFrom("CUBD:KeyID_CUBK");
            while (Access.VOQCubeDetail->next() == 0 && CUBD.ID_CUBK == id)
                fields.push_back(
                    {CUBD.FeldName.str(), CUBD.Feldname1.str(), std::string(rt::trimBlanks(CUBD.Picture))});
        }
        Relate.VOQCubeKopf->close();
        KillDictionary();
    });
    rt::waitThread(t);
    return found;
}

// Fetch, format, sort by the first column as text, write the CSV.
double plainLoop(const std::string& connect, const std::string& statement, const std::vector<Field>& fields,
                 const std::string& file, long& rows) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The runner connects too: the connection counts.
    auto start = Clock::now();
    SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLExecDirect(st, (SQLCHAR*)statement.c_str(), SQL_NTS);
    std::vector<std::vector<std::string>> table;
    char text[1024];
    SQLLEN ind;
    const auto n = static_cast<SQLUSMALLINT>(fields.size());
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        std::vector<std::string> row(n);
        for (SQLUSMALLINT c = 1; c <= n; ++c) {
            SQLGetData(st, c, SQL_C_CHAR, text, sizeof text, &ind);
            row[c - 1] = FormatValue(ind == SQL_NULL_DATA ? "" : text, fields[c - 1].type);
        }
        table.push_back(std::move(row));
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return rt::compareTrimmed(a[0], b[0]) < 0; });
    std::string out;
    auto line = [&](auto cell) {
        std::string l;
        for (SQLUSMALLINT c = 0; c < n; ++c) l += FormatExportCell(cell(c), "CSV", 0);
        out += rt::toCp1252(l) + "\r\n";
    };
    line([&](int c) { return fields[c].alias; });
    for (const auto& row : table) line([&](int c) { return row[c]; });
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    double t = seconds(start);
    rows = static_cast<long>(table.size());
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return t;
}

// Seconds until a plain loop over a streaming statement has its first row.
double firstRowStreaming(const std::string& connect, const std::string& statement) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string streaming = rt::streamingConnect(connect);
    auto start = Clock::now();
    SQLDriverConnect(dbc, nullptr, (SQLCHAR*)streaming.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLExecDirect(st, (SQLCHAR*)statement.c_str(), SQL_NTS);
    SQLFetch(st);
    const double t = seconds(start);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    voq::test::TempDir dir;
    const std::string folder = dir.file("demo");
    if (std::string error = demo::prepareDemoFolder(folder, {.salesLines = lines}); !error.empty()) {
        fmt::print(stderr, "demo folder: {}\n", error);
        return 1;
    }
    std::filesystem::current_path(folder);
    GLO.ConnectString = demo::demoConnectString();
    GLO.Database = demo::kDemoDatabase;
    GLO.Excelpfad = folder;
    rt::setShellOpenProgram("true");

    rt::Long id = 0;
    std::string statement;
    std::vector<Field> fields;
    if (!readCube(id, statement, fields)) {
        fmt::print(stderr, "the demo has no cube \"Umsatzliste\"\n");
        return 1;
    }
    std::string list;
    for (const Field& f : fields) list += (list.empty() ? "" : ", ") + f.expression + " AS " + f.alias;
    statement = rt::clip(ReplaceString(list, "#FELDLISTE#", rt::padChars(statement, 10000)).value_or(statement));

    // Both sides in turns, the best of each counted: the machine may be busy with other work.
    long plainRows = 0;
    const std::string plainFile = folder + "/plain.csv";
    double plain = 1e9, fill = 1e9, exported = 1e9, plainMb = 1e9, runnerMb = 1e9, streamFirst = 1e9, firstRows = 1e9;
    double keptMb = 0, plainStreaming = 1e9;
    const double startMb = statusMb("VmRSS");
    for (int round = 0; round < kRounds; ++round) {
        streamFirst = std::min(streamFirst, firstRowStreaming(GLO.ConnectString.get().str(), statement));
        plainStreaming = std::min(plainStreaming, plainLoop(rt::streamingConnect(GLO.ConnectString.get().str()),
                                                            statement, fields, plainFile, plainRows));
        double base = startPeak();
        plain = std::min(plain, plainLoop(GLO.ConnectString.get().str(), statement, fields, plainFile, plainRows));
        plainMb = std::min(plainMb, statusMb("VmHWM") - base);
        base = startPeak();
        {
            rt::HeadlessDisplay display;
            rt::TestDriver user(display, std::chrono::minutes(5));
            auto start = Clock::now();
            int t = rt::startThread([id] {
                InitDictionary();
                RunQuery(id);
                KillDictionary();
            });
            // The first rows in the window's list, while the runner reads on.
            display.waitForWindow(
                [](const rt::HeadlessDisplay::Shown& s) {
                    if (s.window.procedure != "RunQuery") return false;
                    for (const rt::ControlState& c : s.controls)
                        if (c.id == RUNQUERY_LIST && c.virtualRows && c.virtualRows->rowCount() > 0) return true;
                    return false;
                },
                std::chrono::minutes(5));
            firstRows = std::min(firstRows, seconds(start));
            auto w = user.waitWindow("RunQuery");
            const double filled = seconds(start);
            auto exportStart = Clock::now();
            user.queuePopupAnswer(2);
            user.key(w, RUNQUERY_LIST, rt::keys::MouseRight, 1, 1);
            const double written = seconds(exportStart);
            user.press(w, RUNQUERY_CLOSE);
            user.waitThreadEnd(t);
            runnerMb = std::min(runnerMb, statusMb("VmHWM") - base);
            if (filled + written < fill + exported) {
                fill = filled;
                exported = written;
            }
        }
        // The window is closed and the display has let go of it.
        keptMb = std::max(keptMb, statusMb("VmRSS") - startMb);
    }
    const std::string runnerFile = folder + "/Umsatzliste.CSV";
    const bool same = rt::readFile(runnerFile) == rt::readFile(plainFile);
    const double runner = fill + exported;
    fmt::print("query runner, {} rows x {} columns from the demo database (SQLite ODBC), best of {} rounds\n",
               plainRows, fields.size(), kRounds);
    fmt::print("  plain ODBC fetch loop, format, sort, CSV:  {:8.3f} s\n", plain);
    fmt::print("  runner: window with the filled list:        {:8.3f} s\n", fill);
    fmt::print("  runner: CSV export:                         {:8.3f} s\n", exported);
    fmt::print("  runner in all:                              {:8.3f} s  ({:.2f} x the plain loop, target 1.2 x)\n",
               runner, runner / plain);
    fmt::print("  memory at the peak: plain loop {:.0f} MB, runner {:.0f} MB\n", plainMb, runnerMb);
    fmt::print("  first rows: plain streaming loop {:.3f} s, runner's window {:.3f} s\n", streamFirst, firstRows);
    fmt::print("  memory after the window closed: {:.0f} MB above the {:.0f} MB before\n", keptMb, startMb);
    fmt::print("  the two CSV files are {}\n", same ? "equal" : "DIFFERENT");
    bool met = bench::atMost(fmt::format("query runner list and CSV export, {} rows", plainRows),
                             fmt::format("plain ODBC loop {:.3f} s", plain), fmt::format("{:.3f} s", runner),
                             runner / plain, 1.2);
    met &= bench::atMost(fmt::format("query runner list and CSV export, {} rows: memory", plainRows),
                         fmt::format("plain ODBC loop {:.0f} MB", plainMb), fmt::format("{:.0f} MB", runnerMb),
                         runnerMb / plainMb, 1.2);
    // The runner reads over a streaming statement: the same loop over one, for comparison.
    bench::info(
        fmt::format("query runner list and CSV export, {} rows, against a plain loop over a streaming statement",
                    plainRows),
        fmt::format("{:.3f} s against {:.3f} s: {:.2f}x", runner, plainStreaming, runner / plainStreaming));
    met &= bench::atMost(fmt::format("query runner, {} rows: first rows in the list (s)", plainRows),
                         fmt::format("plain streaming loop {:.3f} s", streamFirst), fmt::format("{:.3f} s", firstRows),
                         firstRows, 0.2, "s");
    met &=
        bench::atMost(fmt::format("query runner, {} rows: memory after its window closed (MB)", plainRows),
                      fmt::format("{:.0f} MB before", startMb), fmt::format("+{:.0f} MB", keptMb), keptMb, 100, "MB");
    if (!same) return 2;
    return met ? 0 : 1;
}

#pragma once
// Helpers shared by the test programs: temporary folders and real databases.
#include <filesystem>
#include <string>

namespace voq::test {

// A fresh folder removed again at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Connect string of the SQLite ODBC driver for a database file.
std::string sqliteConnectString(const std::string& dbFile);

// True when the private PostgreSQL test cluster is reachable (scripts/pg-cluster).
bool pgAvailable();
// True when PostgreSQL tests must fail instead of being skipped (set by scripts/test).
bool pgRequired();

// A database of its own on the PostgreSQL test cluster, with the schema "dbo" first in the
// search path; dropped at the end of its scope. connectString() is empty when the cluster is
// not available.
class PgDatabase {
public:
    // `withDbo` false: a database as the server makes it, without the schema.
    explicit PgDatabase(bool withDbo = true);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;
    const std::string& connectString() const { return connect_; }
    const std::string& name() const { return name_; }
    // A client's fields, as the user enters them in the client form.
    static std::string server();  // "127.0.0.1,N"
    static std::string user();
    static std::string password();
    static std::string driver();  // "PostgreSQL Unicode"

private:
    std::string name_;
    std::string connect_;
};

// A PostgreSQL cluster of the test's own (on a free port, in a folder of its own), which the test
// may stop, kill and start again without disturbing the shared one; removed at the end of its
// scope. connectString() is empty when it could not be made.
class PgPrivateCluster {
public:
    PgPrivateCluster();
    ~PgPrivateCluster();
    PgPrivateCluster(const PgPrivateCluster&) = delete;
    PgPrivateCluster& operator=(const PgPrivateCluster&) = delete;
    // Its database "voq" with the schema "dbo" first in the search path.
    const std::string& connectString() const { return connect_; }
    int port() const { return port_; }
    bool start();  // anew: a server still running or stopping is stopped first
    void stop();   // a fast shutdown: every connection is ended
    // A shell command that stops it from inside (the server runs it for a test that wants the
    // server gone in the middle of a statement).
    std::string stopCommand() const;

private:
    bool run(const std::string& action);
    int port_ = 0;
    std::string folder_;
    std::string connect_;
};

// Runs one statement through ODBC on a connect string; returns the driver's message on failure,
// an empty string on success. For fixtures only.
std::string execSql(const std::string& connectString, const std::string& sql);

// A full disk for the scope: files of this process cannot grow beyond `bytes` (writes past it
// fail with EFBIG instead of raising SIGXFSZ). Pipes and the terminal are not files.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long old_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// A writer killed in the middle: this test program started again on one test of its own,
// which finds itself the child through childRole() (empty in the parent) and writes on until it
// is killed.
class KilledWriter {
public:
    // `test` is the gtest filter of the child's test; `role` is what childRole() gives it.
    KilledWriter(const std::string& test, const std::string& role);
    ~KilledWriter();
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;
    static std::string childRole();
    // Waits (up to a minute) until the child holds a file in `folder` open for writing that has
    // at least `bytes`, then kills it with SIGKILL. True when it was killed there.
    bool killWhileWriting(const std::filesystem::path& folder, long bytes);

private:
    int pid_ = -1;
};

}  // namespace voq::test

// Inside a TEST: gives a PgDatabase named `var`, or skips (fails when PostgreSQL is required).
#define VOQ_PG_DATABASE(var)                                                              \
    ::voq::test::PgDatabase var;                                                          \
    if (var.connectString().empty()) {                                                    \
        if (::voq::test::pgRequired()) FAIL() << "PostgreSQL test cluster not reachable"; \
        GTEST_SKIP() << "PostgreSQL test cluster not running (scripts/pg-cluster start)"; \
    }

#include "tests/support/test_support.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fmt/core.h>
#include <random>
#include <thread>
#include <vector>

extern char** environ;

namespace voq::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (;;) {
        auto p = fs::temp_directory_path() / fmt::format("voq-test-{}-{}-{:x}", ::getpid(), counter++, rd());
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    old_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

std::string sqliteConnectString(const std::string& dbFile) { return "DRIVER=SQLite3;Database=" + dbFile; }

static std::string envOr(const char* name, const char* dflt) {
    const char* v = std::getenv(name);
    return v && *v ? v : dflt;
}

std::string PgDatabase::server() { return "127.0.0.1," + envOr("VOQ_PG_PORT", "55432"); }
std::string PgDatabase::user() { return envOr("VOQ_PG_USER", "voq"); }
std::string PgDatabase::password() { return envOr("VOQ_PG_PASSWORD", "voq"); }
std::string PgDatabase::driver() { return "PostgreSQL Unicode"; }

static std::string pgConnect(const std::string& db) {
    return fmt::format("DRIVER={};SERVER=127.0.0.1;Port={};UID={};PWD={};Database={}", PgDatabase::driver(),
                       envOr("VOQ_PG_PORT", "55432"), PgDatabase::user(), PgDatabase::password(), db);
}

bool pgRequired() { return envOr("VOQ_PG_REQUIRED", "0") == "1"; }

std::string execSql(const std::string& connectString, const std::string& sql) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    std::string error;
    auto diag = [&](SQLSMALLINT type, SQLHANDLE h) {
        SQLCHAR state[6] = {0}, msg[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len)))
            return fmt::format("[{}] {}", reinterpret_cast<char*>(state), reinterpret_cast<char*>(msg));
        return std::string("ODBC error");
    };
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connectString.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        error = diag(SQL_HANDLE_DBC, dbc);
    } else {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        rc = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) error = diag(SQL_HANDLE_STMT, st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return error;
}

bool pgAvailable() {
    static const bool ok = execSql(pgConnect("postgres"), "SELECT 1").empty();
    return ok;
}

PgDatabase::PgDatabase(bool withDbo) {
    if (!pgAvailable()) return;
    static std::atomic<int> counter{0};
    std::random_device rd;
    name_ = fmt::format("voqt_{}_{}_{:x}", ::getpid(), counter++, rd() & 0xffffff);
    if (!execSql(pgConnect("postgres"), "CREATE DATABASE " + name_).empty()) {
        name_.clear();
        return;
    }
    connect_ = pgConnect(name_);
    if (!withDbo) return;
    execSql(connect_, "CREATE SCHEMA dbo");
    execSql(connect_, fmt::format("ALTER DATABASE {} SET search_path = dbo, public", name_));
}

PgDatabase::~PgDatabase() {
    if (name_.empty()) return;
    execSql(pgConnect("postgres"), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

KilledWriter::KilledWriter(const std::string& test, const std::string& role) {
    std::vector<std::string> env{"VOQ_TEST_CHILD=" + role};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("VOQ_TEST_CHILD=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0) pid_ = pid;
}

KilledWriter::~KilledWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string KilledWriter::childRole() { return envOr("VOQ_TEST_CHILD", ""); }

bool KilledWriter::killWhileWriting(const fs::path& folder, long bytes) {
    if (pid_ <= 0) return false;
    const std::string prefix = fs::canonical(folder).string() + "/";
    const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fds, ec)) {
            std::error_code lec;
            const std::string target = fs::read_symlink(e.path(), lec).string();
            struct stat st;
            if (lec || target.rfind(prefix, 0) != 0 || ::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                st.st_size < bytes)
                continue;
            const bool killed = ::kill(pid_, SIGKILL) == 0;
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return killed && WIFSIGNALED(status);
        }
        if (ec) break;  // the child is gone
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

namespace {
// A port nobody listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}
}  // namespace

PgPrivateCluster::PgPrivateCluster() {
    port_ = freePort();
    folder_ = (fs::temp_directory_path() / fmt::format("voq-pg-own-{}-{}", ::getpid(), port_)).string();
    if (port_ == 0 || !start()) return;
    const std::string admin = fmt::format("DRIVER={};SERVER=127.0.0.1;Port={};UID=voq;PWD=voq;Database=postgres",
                                          PgDatabase::driver(), port_);
    if (!execSql(admin, "CREATE DATABASE voq").empty()) return;
    const std::string connect =
        fmt::format("DRIVER={};SERVER=127.0.0.1;Port={};UID=voq;PWD=voq;Database=voq", PgDatabase::driver(), port_);
    if (!execSql(connect, "CREATE SCHEMA dbo").empty() ||
        !execSql(connect, "ALTER DATABASE voq SET search_path = dbo, public").empty())
        return;
    connect_ = connect;
}

PgPrivateCluster::~PgPrivateCluster() {
    if (port_ == 0) return;
    stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool PgPrivateCluster::run(const std::string& action) {
    const std::string command = fmt::format("VOQ_PG_PORT={} VOQ_PG_DIR='{}' '{}/scripts/pg-cluster' {} >/dev/null 2>&1",
                                            port_, folder_, VOQ_SOURCE_DIR, action);
    return std::system(command.c_str()) == 0;
}

std::string PgPrivateCluster::stopCommand() const {
    std::string bin;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "pg_ctl") && (e.path() / "bin").string() > bin)
            bin = (e.path() / "bin").string();
    return fmt::format("{}/pg_ctl -D {}/data -m fast stop", bin, folder_);
}

// A stop still under way (one the server was told to do itself) is waited for first.
bool PgPrivateCluster::start() { return run("stop") && run("start"); }
void PgPrivateCluster::stop() { run("stop"); }

}  // namespace voq::test

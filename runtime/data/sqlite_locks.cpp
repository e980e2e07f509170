// The locks of SQLite files belong to one descriptor per file that only this code holds.
//
// SQLite locks its files with POSIX record locks, and the kernel drops every POSIX lock a process
// holds on a file the moment ANY descriptor of that file is closed in the process: a header
// check, a file dialog sniffing the folder's files, a library. Another station then believes it
// is the last user of the file, removes the write-ahead log under us and records are lost. So
// the library's lock calls are taken over: each becomes a lock of an open file description
// (F_OFD_*) on a private descriptor of the file, shared by all connections of the process as the
// process-wide locks were. Only the close of that descriptor ends them, and it is closed when
// the library closes its last descriptor of the file. Other processes see ordinary record locks
// (the two kinds conflict with each other), so any other SQLite program keeps working beside us.
#include <cstdarg>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "runtime/data/sql_store.h"

namespace rt {

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct LockOwner {
    int fd = -1;
    std::set<int> users;  // the library's descriptors of the file that took part in locking
};

struct LockTable {
    std::mutex mutex;
    std::map<FileId, LockOwner> owners;
    std::map<int, FileId> fileOf;  // the library's descriptor -> its file
};

// Never destroyed: the library may close files from static or thread-local destructors.
LockTable& table() {
    static auto* t = new LockTable;
    return *t;
}

sqlite3_syscall_ptr gRealClose = nullptr;

// A descriptor of its own for the file, writable where the file may be written: write locks
// need it, and a read-only connection opened first must not keep a later writer from them.
int ownDescriptor(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int own = ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (own < 0) own = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (own < 0) own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return own;
}

// The descriptor whose open file description holds the process's locks of fd's file, -1 when
// none can be had (errno set).
int lockDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    const FileId id{st.st_dev, st.st_ino};
    auto& t = table();
    std::lock_guard lock(t.mutex);
    LockOwner& owner = t.owners[id];
    if (owner.fd < 0) {
        owner.fd = ownDescriptor(fd);
        if (owner.fd < 0) {
            const int err = errno;
            t.owners.erase(id);
            errno = err;
            return -1;
        }
    }
    owner.users.insert(fd);
    t.fileOf[fd] = id;
    return owner.fd;
}

int lockCall(int fd, int op, struct flock* request) {
    const int own = lockDescriptor(fd);
    if (own < 0) return -1;
    struct flock l = *request;
    l.l_pid = 0;  // required of description locks
    const int ofdOp = op == F_GETLK ? F_OFD_GETLK : op == F_SETLKW ? F_OFD_SETLKW : F_OFD_SETLK;
    const int rc = ::fcntl(own, ofdOp, &l);
    if (rc == 0 && op == F_GETLK) *request = l;
    return rc;
}

int ownedFcntl(int fd, int op, ...) {
    va_list args;
    va_start(args, op);
    int rc;
    switch (op) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW: rc = lockCall(fd, op, va_arg(args, struct flock*)); break;
    case F_GETFD:
    case F_GETFL: rc = ::fcntl(fd, op); break;
    default: rc = ::fcntl(fd, op, va_arg(args, int)); break;  // the library passes no other pointers
    }
    va_end(args);
    return rc;
}

int ownedClose(int fd) {
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        auto f = t.fileOf.find(fd);
        if (f != t.fileOf.end()) {
            auto o = t.owners.find(f->second);
            t.fileOf.erase(f);
            if (o != t.owners.end()) {
                o->second.users.erase(fd);
                // The library closes its last descriptor of a file only when it holds no lock on it.
                if (o->second.users.empty()) {
                    ::close(o->second.fd);
                    t.owners.erase(o);
                }
            }
        }
    }
    return reinterpret_cast<int (*)(int)>(gRealClose)(fd);
}

bool install() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall) return false;
    gRealClose = vfs->xGetSystemCall(vfs, "close");
    if (!gRealClose) return false;
    // The syscall table is the library's, shared by every unix VFS variant and every user of
    // the library in the process (the SQLite ODBC driver too).
    return vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&ownedClose)) == SQLITE_OK &&
           vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&ownedFcntl)) == SQLITE_OK;
}

}  // namespace

bool ownSqliteLocks() {
    static const bool installed = install();
    return installed;
}

// Before main, before any thread or connection: locks already taken could not be carried over.
[[maybe_unused]] const bool kSqliteLocksOwned = ownSqliteLocks();

}  // namespace rt

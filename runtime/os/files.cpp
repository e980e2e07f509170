#include "runtime/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "runtime/os/path.h"

namespace rt {

std::string systemErrorText(int err) {
    switch (err) {
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case EACCES: return "Zugriff verweigert";
    case EPERM: return "Vorgang nicht erlaubt";
    case EEXIST: return "Die Datei existiert bereits";
    case EISDIR: return "Der Name ist ein Ordner";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner";
    case ENOSPC: return "Kein Platz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent überschritten";
    case EFBIG: return "Die Datei wird zu groß";
    case EROFS: return "Der Datenträger ist schreibgeschützt";
    case EBUSY:
    case ETXTBSY: return "Die Datei ist in Gebrauch";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case EMFILE:
    case ENFILE: return "Zu viele offene Dateien";
    case ELOOP: return "Zu viele symbolische Verknüpfungen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENOMEM: return "Nicht genug Speicher";
    case ENOEXEC: return "Die Datei ist kein ausführbares Programm";
    default: return "Systemfehler " + std::to_string(err);
    }
}

namespace {

std::string errnoText(int err) { return systemErrorText(err); }

// Where a write really lands: through a symbolic link to its target.
std::string writeTarget(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto target = std::filesystem::weakly_canonical(path, ec);
        if (!ec) return target.string();
    }
    return path;
}

std::string tempNameBeside(const std::string& target) { return partFileName(target); }

// The start time of a process in clock ticks after boot ("" when it does not run).
std::string processStart(long pid) {
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat) return {};
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return {};
    // After the name: the state is field 3, the start time field 22.
    std::size_t pos = close + 1;
    for (int field = 3; field <= 22; ++field) {
        pos = stat->find_first_not_of(' ', pos);
        if (pos == std::string::npos) return {};
        const auto end = stat->find(' ', pos);
        if (field == 22) return stat->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end;
    }
    return {};
}

std::string shortHostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "host";
    std::string name = host;
    // Short, so that the names carrying it stay short.
    name = name.substr(0, std::min<std::size_t>(name.find('.'), 20));
    return name.empty() ? std::string("host") : name;
}

const char* const kPartEnds[] = {".tmp", ".tmp-wal", ".tmp-shm", ".tmp-journal"};

}  // namespace

const std::string& processMark() {
    static const std::string mark = [] {
        const long pid = static_cast<long>(::getpid());
        return std::to_string(pid) + "-" + processStart(pid) + "-" + shortHostName();
    }();
    return mark;
}

bool processMayRun(std::string_view mark) {
    const auto first = mark.find('-');
    const auto second = first == std::string_view::npos ? first : mark.find('-', first + 1);
    if (second == std::string_view::npos) return true;
    if (mark.substr(second + 1) != shortHostName()) return true;  // another station's
    const std::string pid(mark.substr(0, first));
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return true;
    if (!folderExists("/proc/self")) return true;  // nothing can be told
    return processStart(std::stol(pid)) == mark.substr(first + 1, second - first - 1);
}

std::string partFileName(std::string_view target) {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    const std::string path(target);
    const auto cut = path.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(gen()));
    return folder + "." + name + "." + processMark() + suffix;
}

int removeStalePartFiles(std::string_view folder) {
    const std::string dir = resolvePath(folder);
    if (dir.empty()) return 0;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 2 || name[0] != '.') continue;
        std::string_view rest = name;
        bool ours = false;
        for (const char* end : kPartEnds) {
            const std::string_view e(end);
            if (rest.size() > e.size() && rest.substr(rest.size() - e.size()) == e) {
                rest.remove_suffix(e.size());
                ours = true;
                break;
            }
        }
        // ".NAME.<mark>.<16 hex digits>"
        const auto hexDot = rest.rfind('.');
        if (!ours || hexDot == std::string_view::npos || rest.size() - hexDot - 1 != 16 ||
            rest.substr(hexDot + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos)
            continue;
        const auto markDot = rest.rfind('.', hexDot - 1);
        if (markDot == std::string_view::npos || markDot == 0) continue;
        if (processMayRun(rest.substr(markDot + 1, hexDot - markDot - 1))) continue;
        std::error_code rec;
        if (entry.is_regular_file(rec) && std::filesystem::remove(entry.path(), rec)) ++removed;
    }
    return removed;
}

bool fileExists(std::string_view path) {
    struct stat st;
    const std::string p = resolvePath(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderExists(std::string_view path) {
    struct stat st;
    const std::string p = resolvePath(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createFolder(std::string_view path) {
    const std::string p = resolvePath(path);
    if (p.empty()) return false;
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    return errno == EEXIST && folderExists(p);
}

bool removeFile(std::string_view path) {
    const std::string p = resolvePath(path);
    struct stat st;
    if (p.empty() || ::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(p.c_str()) == 0;
}

bool copyFile(std::string_view from, std::string_view to, bool overwrite) {
    const std::string src = resolvePath(from);
    const std::string dst = resolvePath(to);
    if (src.empty() || dst.empty() || !fileExists(src)) return false;
    std::error_code ec;
    const auto opts =
        overwrite ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
    return std::filesystem::copy_file(src, dst, opts, ec) && !ec;
}

bool renameFile(std::string_view from, std::string_view to) {
    const std::string src = resolvePath(from);
    const std::string dst = resolvePath(to);
    if (src.empty() || dst.empty() || folderExists(src) || folderExists(dst)) return false;
    return std::rename(src.c_str(), dst.c_str()) == 0;
}

std::optional<std::string> readFile(std::string_view path, std::size_t maxBytes) {
    const std::string p = resolvePath(path);
    if (p.empty()) return std::nullopt;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

bool writeFileReplacing(std::string_view path, std::string_view content, std::string* errorText) {
    ReplacingFile file;
    if (file.open(path) && file.write(content) && file.commit()) return true;
    if (errorText) *errorText = file.errorText();
    return false;
}

bool ReplacingFile::fail(int err) {
    if (error_ == 0) error_ = err;
    return false;
}

std::string ReplacingFile::errorText() const { return error_ ? errnoText(error_) : std::string(); }

bool ReplacingFile::open(std::string_view path) {
    abandon();
    error_ = 0;
    const std::string resolved = resolvePath(path);
    if (resolved.empty()) return fail(ENOENT);
    target_ = writeTarget(resolved);
    mode_ = 0666;
    struct stat st;
    existed_ = ::stat(target_.c_str(), &st) == 0;
    if (existed_) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        // A file its owner made read-only is not replaced behind that.
        if (::access(target_.c_str(), W_OK) != 0) return fail(errno);
        mode_ = st.st_mode & 07777;
        direct_ = !S_ISREG(st.st_mode);
    } else {
        direct_ = false;
    }
    const unsigned partMode = existed_ ? 0600 : mode_;
    if (direct_) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ >= 0) partPath_ = target_;
    } else {
        // Without a name the part file vanishes with the process however it ends; it gets one
        // only once it is complete.
        const auto cut = target_.rfind('/');
        const std::string folder = cut == std::string::npos ? std::string(".") : target_.substr(0, cut + 1);
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, partMode);
        if (fd_ >= 0) {
            partPath_ = "/proc/self/fd/" + std::to_string(fd_);
            if (::access(partPath_.c_str(), W_OK) != 0) abandon();
        }
        if (fd_ < 0) {
            // A file system without unnamed files: a named part file, removed on failure.
            temp_ = tempNameBeside(target_);
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, partMode);
            if (fd_ >= 0) partPath_ = temp_;
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        partPath_.clear();
        return fail(errno);
    }
    return true;
}

bool ReplacingFile::flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return fail(error_ ? error_ : EBADF);
    buffer_.append(bytes);
    return buffer_.size() < (64u << 10) || flush();
}

bool ReplacingFile::commit() {
    if (fd_ < 0 || error_ != 0) {
        fail(error_ ? error_ : EBADF);
        abandon();
        return false;
    }
    bool ok = flush();
    bool inPlace = false;
    if (ok && !direct_) {
        if (existed_) ::fchmod(fd_, static_cast<mode_t>(mode_));
        if (::fsync(fd_) != 0) ok = fail(errno);
        if (ok && temp_.empty()) {
            // The complete file gets its name: the target's own when there is none yet, else a
            // part name that then replaces the target.
            inPlace =
                !existed_ && ::linkat(AT_FDCWD, partPath_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!inPlace) {
                temp_ = tempNameBeside(target_);
                if (::linkat(AT_FDCWD, partPath_.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                    ok = fail(errno);
                    temp_.clear();
                }
            }
        }
    }
    if (::close(fd_) != 0 && ok) ok = fail(errno);
    fd_ = -1;
    partPath_.clear();
    if (ok && !direct_ && !inPlace && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = fail(errno);
    if (!ok && !temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
    return ok;
}

void ReplacingFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    partPath_.clear();
    buffer_.clear();
}

}  // namespace rt

// shm_open names live in one flat namespace (/dev/shm). O_EXCL refuses a block that someone
// else made first under our name; mode 0600 keeps other users out of the trace.
#include "diagnostics/posix_shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "diagnostics/console_server_link.h"

namespace pelmora {

// The leading slash is the form shm_open expects; a name of 1234 becomes "/pelmora-1234".
std::string ConsoleRingObject(const std::string& name) {
    return "/pelmora-" + name;
}

PosixSharedMemory::~PosixSharedMemory() {
    // Unmapping drops only this process's view, so the names have to go separately or the objects
    // would stay in the namespace.
    RemoveNames();
    for (const Block& b : blocks_) munmap(b.base, b.size);
}

void PosixSharedMemory::RemoveNames() {
    for (Block& b : blocks_)
        if (b.named) {
            shm_unlink(b.path.c_str());
            b.named = false;
        }
}

uint8_t* PosixSharedMemory::Create(const std::string& name, size_t size, Failure& failure) {
    const std::string path = ConsoleRingObject(name);
    const int fd = shm_open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) {
        failure = Failure::Create;
        return nullptr;
    }
    // A new object has length zero, and touching a mapping beyond its end raises SIGBUS, so it is
    // sized first. From here on a failure also unlinks the name, because this call made it; after
    // a failed shm_open the name may belong to someone else.
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        shm_unlink(path.c_str());
        failure = Failure::Create;
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping keeps the object alive without the descriptor.
    close(fd);
    if (p == MAP_FAILED) {
        shm_unlink(path.c_str());
        failure = Failure::Map;
        return nullptr;
    }
    blocks_.push_back({path, static_cast<uint8_t*>(p), size, true});
    failure = Failure::None;
    return static_cast<uint8_t*>(p);
}

ServerBlock::~ServerBlock() {
    if (base_) munmap(base_, size_);
    if (fd_ >= 0) close(fd_);
}

bool ServerBlock::Open(const std::string& name, size_t size, int& exitCode, std::string& error) {
    // Preset for every refusal below; only a missing object changes it to 1, and success to 0.
    exitCode = 2;
    if (!IsConsoleRingName(name)) {
        error = "not a console block name: " + name;
        return false;
    }
    const std::string path = ConsoleRingObject(name);
    // No link followed, no FIFO waited on; the checks below are made on what was opened.
    const int fd = shm_open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        exitCode = errno == ENOENT ? 1 : 2;
        error = "cannot open the console block " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const char* wrong = nullptr;
    // The first mismatch wins, and fstat must succeed before st is read. The mask 07777 takes in
    // the set-id and sticky bits, so 0640 and 04600 are both refused.
    if (fstat(fd, &st) != 0)
        wrong = "cannot be examined";
    else if (!S_ISREG(st.st_mode))
        wrong = "is not a shared-memory block";
    else if (st.st_uid != geteuid())
        wrong = "belongs to another user";
    else if ((st.st_mode & 07777) != 0600)
        wrong = "is not of mode 0600";
    else if (st.st_size != off_t(size))
        wrong = "is not of the console ring's size";
    if (wrong) {
        close(fd);
        error = "refused the console block " + path + ": it " + wrong;
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        // The text is built before close, which may overwrite errno.
        error = "cannot map the console block " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // Members are set only on success, so the destructor has nothing to release after a refusal.
    // The descriptor stays open for Intact.
    fd_ = fd;
    base_ = static_cast<uint8_t*>(p);
    size_ = size;
    exitCode = 0;
    return true;
}

bool ServerBlock::Intact() const {
    struct stat st {};
    // A block that has grown still covers the whole mapping, so only a smaller one fails.
    return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size >= off_t(size_);
}

}  // namespace pelmora

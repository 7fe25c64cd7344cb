// shm_open names live in one flat namespace ("/" + name). O_EXCL refuses a block that someone
// else made first under our name; mode 0600 keeps other users out of the trace.
#include "diagnostics/posix_shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

PosixSharedMemory::~PosixSharedMemory() {
    for (const Block& b : blocks_) {
        munmap(b.base, b.size);
        shm_unlink(b.path.c_str());
    }
}

uint8_t* PosixSharedMemory::Create(const std::string& name, size_t size, Failure& failure) {
    const std::string path = "/" + name;
    const int fd = shm_open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) {
        failure = Failure::Create;
        return nullptr;
    }
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        shm_unlink(path.c_str());
        failure = Failure::Create;
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        shm_unlink(path.c_str());
        failure = Failure::Map;
        return nullptr;
    }
    blocks_.push_back({path, static_cast<uint8_t*>(p), size});
    failure = Failure::None;
    return static_cast<uint8_t*>(p);
}

uint8_t* OpenSharedBlock(const std::string& name, size_t size, int& exitCode) {
    const std::string path = "/" + name;
    const int fd = shm_open(path.c_str(), O_RDWR, 0);
    if (fd < 0) {
        exitCode = 1;
        return nullptr;
    }
    // Touching a mapping beyond the end of a shorter block would kill us with SIGBUS.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < off_t(size)) {
        close(fd);
        exitCode = 2;
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        exitCode = 2;
        return nullptr;
    }
    exitCode = 0;
    return static_cast<uint8_t*>(p);
}

}  // namespace pelmora

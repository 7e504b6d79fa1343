#include "support/platform/named_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/platform/error.h"
#include "support/platform/lock_file.h"
#include "support/platform/runtime_dir.h"

// An object is the file <runtime>/obj/<name>: a 64-byte header recording the object type and
// payload size, then the payload, mapped shared. Every open handle holds a shared flock on the
// file. Open and close run under an exclusive flock on the namespace lock file, so:
//   - an opener that can take the object's flock exclusively knows nobody holds the object
//     (last handle closed, or every holder died): it rebuilds it zero-filled and initialised,
//     reports created, then keeps a shared lock like every other holder;
//   - the last closer (exclusive lock succeeds before close) removes the file.
// flock belongs to the open file description, so several handles in one process and threads
// of one process behave like separate processes. Every descriptor is close-on-exec.
namespace platform::detail {

namespace {

constexpr uint64_t kMagic = 0x314a424f41584556ull;  // "VEXAOBJ1"
constexpr size_t kHeaderSize = 64;
constexpr size_t kMaxPayload = size_t{1} << 30;

struct Header {
  uint64_t magic;
  uint32_t type;
  uint32_t reserved;
  uint64_t payloadSize;
};
static_assert(sizeof(Header) <= kHeaderSize);

// Takes the namespace lock <runtime>/obj.lock (waiting for it), held while an object is
// opened or closed.
bool LockNamespace(LockFile& lock, const std::string& objectDir) { return lock.Acquire((objectDir + ".lock").c_str()); }

bool Fail(int error) {
  SetLastErrno(error);
  return false;
}

int FlockRetry(int fd, int op) {
  int rc;
  do rc = flock(fd, op);
  while (rc == -1 && errno == EINTR);
  return rc;
}

}  // namespace

bool OpenObject(const char* name, ObjectType type, size_t payloadSize, void (*init)(void*), ObjectHandle& handle,
                void** payload, size_t* actualSize, bool* created) {
  if (name == nullptr || !ValidObjectName(name)) return Fail(EINVAL);
  if (payloadSize == 0 || payloadSize > kMaxPayload) return Fail(EINVAL);
  std::string dir;
  if (!ObjectDir(dir)) return false;
  LockFile nsLock;
  if (!LockNamespace(nsLock, dir)) return false;

  const std::string path = dir + "/" + name;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd == -1) return Fail(errno);
  auto failClose = [fd](int error) {
    close(fd);
    return Fail(error);
  };

  bool fresh = false;
  if (FlockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
    fresh = true;  // nobody holds it: rebuild from zero
  } else if (errno != EWOULDBLOCK) {
    return failClose(errno);
  }

  void* base = MAP_FAILED;
  size_t length = 0;
  size_t size = payloadSize;
  if (fresh) {
    length = kHeaderSize + payloadSize;
    if (ftruncate(fd, 0) == -1 || ftruncate(fd, static_cast<off_t>(length)) == -1) return failClose(errno);
    base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return failClose(errno);
    auto* header = static_cast<Header*>(base);
    if (init != nullptr) init(static_cast<char*>(base) + kHeaderSize);
    header->type = static_cast<uint32_t>(type);
    header->payloadSize = payloadSize;
    header->magic = kMagic;
    // Downgrade: still under the namespace lock, so nobody can slip in between.
    if (FlockRetry(fd, LOCK_SH) == -1) {
      const int error = errno;
      munmap(base, length);
      return failClose(error);
    }
  } else {
    if (FlockRetry(fd, LOCK_SH) == -1) return failClose(errno);
    struct stat st {};
    if (fstat(fd, &st) == -1) return failClose(errno);
    if (static_cast<uint64_t>(st.st_size) < kHeaderSize) return failClose(EPROTO);
    Header header{};
    if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return failClose(EPROTO);
    if (header.magic != kMagic || header.payloadSize == 0 || header.payloadSize > kMaxPayload ||
        static_cast<uint64_t>(st.st_size) < kHeaderSize + header.payloadSize)
      return failClose(EPROTO);
    if (header.type != static_cast<uint32_t>(type)) return failClose(EEXIST);
    size = static_cast<size_t>(header.payloadSize);
    length = kHeaderSize + size;
    base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return failClose(errno);
  }
  handle.fd = fd;
  handle.base = base;
  handle.length = length;
  handle.dir = dir;
  handle.path = path;
  *payload = static_cast<char*>(base) + kHeaderSize;
  *actualSize = size;
  *created = fresh;
  return true;
}

void CloseObject(ObjectHandle& handle) {
  if (handle.fd == -1) return;
  {
    LockFile nsLock;
    // The last holder removes the file (tidiness only: an unheld file is rebuilt anyway), and
    // only while the path still names this very file.
    if (LockNamespace(nsLock, handle.dir) && FlockRetry(handle.fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat mine {
      }, named{};
      if (fstat(handle.fd, &mine) == 0 && stat(handle.path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
          mine.st_dev == named.st_dev)
        unlink(handle.path.c_str());
    }
    if (handle.base != nullptr) munmap(handle.base, handle.length);
    close(handle.fd);
  }
  handle = ObjectHandle{};
}

}  // namespace platform::detail

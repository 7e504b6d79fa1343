// Files in the runtime folder that an earlier run or someone else may have left: a lock file is
// never taken through a symbolic link or on anything but a regular file, and a socket listener
// replaces what was left at its path only when it is a socket or a plain file of this user.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "support/platform/error.h"
#include "support/platform/local_socket.h"
#include "support/platform/lock_file.h"
#include "tests/common/temp_dir.h"

namespace {

using testutil::ReadFile;
using testutil::WriteFile;

constexpr char kPrecious[] = "the user's own data\n";

class RuntimeFilesTest : public testutil::TempDirTest {
 protected:
  // A file of the user that a planted link points at.
  std::string Precious() {
    const std::string path = Work("precious.txt");
    WriteFile(path, kPrecious);
    return path;
  }
};

TEST_F(RuntimeFilesTest, LockFileIsTakenOnlyOnARegularFileOfItsOwn) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> plant;
    int error;
  } cases[] = {
      {"link to a file of the user",
       [&](const std::string& path) { ASSERT_EQ(symlink(Precious().c_str(), path.c_str()), 0); }, ELOOP},
      {"link to a missing file",
       [&](const std::string& path) { ASSERT_EQ(symlink(Work("new.txt").c_str(), path.c_str()), 0); }, ELOOP},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, EINVAL},
      {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, EISDIR},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Work("case" + std::to_string(++n) + ".lock");
    c.plant(path);
    platform::LockFile lock;
    long holder = -1;
    EXPECT_FALSE(lock.TryAcquire(path.c_str(), &holder)) << c.what;
    EXPECT_EQ(platform::LastErrno(), c.error) << c.what;
    EXPECT_EQ(holder, 0) << c.what;
    EXPECT_FALSE(lock.Held()) << c.what;
  }
  EXPECT_EQ(ReadFile(Work("precious.txt")), kPrecious) << "the link's target was not truncated";
  EXPECT_FALSE(testutil::Exists(Work("new.txt"))) << "nothing created through the link";

  platform::LockFile lock;
  long holder = -1;
  ASSERT_TRUE(lock.TryAcquire(Work("plain.lock").c_str(), &holder));
  EXPECT_EQ(ReadFile(Work("plain.lock")), std::to_string(getpid()) + "\n");
}

// A socket bound and closed without removing its file, as a killed listener leaves it.
void LeaveDeadSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// One request and its answer over a fresh listener at path.
std::string RoundTrip(platform::LocalListener& listener, const std::string& path) {
  platform::LocalSocket client, server;
  if (!client.Connect(path)) return "connect failed";
  if (!listener.Accept(&server, 5000)) return "accept failed";
  std::string got;
  if (!client.SendAll("ping", 4) || !client.ShutdownSend() || !server.ReceiveAll(&got, 64, 5000)) return "send failed";
  return got;
}

TEST_F(RuntimeFilesTest, ListenerReplacesWhatAnEarlierRunOfTheUserLeft) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> plant;
  } cases[] = {
      {"nothing", [](const std::string&) {}},
      {"a dead socket", LeaveDeadSocket},
      {"a regular file", [](const std::string& path) { WriteFile(path, "stale"); }},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a link to a file of the user",
       [&](const std::string& path) { ASSERT_EQ(symlink(Precious().c_str(), path.c_str()), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Work("s" + std::to_string(++n) + ".sock");
    c.plant(path);
    platform::LocalListener listener;
    ASSERT_TRUE(listener.Listen(path)) << c.what << ": " << std::strerror(platform::LastErrno());
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISSOCK(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    EXPECT_EQ(RoundTrip(listener, path), "ping") << c.what;
  }
  EXPECT_EQ(ReadFile(Work("precious.txt")), kPrecious) << "only the link was removed";
}

TEST_F(RuntimeFilesTest, ListenerLeavesADirectoryOrAnotherUsersFileAlone) {
  const std::string dir = Work("dir.sock");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  platform::LocalListener listener;
  EXPECT_FALSE(listener.Listen(dir));
  EXPECT_EQ(platform::LastErrno(), EEXIST);
  EXPECT_TRUE(testutil::Exists(dir));

  if (geteuid() != 0) return;  // only root can hand a file to another user
  const std::string foreign = Work("foreign.sock");
  WriteFile(foreign, "theirs");
  ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(listener.Listen(foreign));
  EXPECT_EQ(platform::LastErrno(), EEXIST);
  EXPECT_EQ(ReadFile(foreign), "theirs");
}

TEST_F(RuntimeFilesTest, ClientNeverConnectsThroughALink) {
  const std::string path = Work("real.sock");
  platform::LocalListener listener;
  ASSERT_TRUE(listener.Listen(path));
  const std::string link = Work("link.sock");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  platform::LocalSocket client;
  EXPECT_FALSE(client.Connect(link));
  EXPECT_EQ(platform::LastErrno(), ELOOP);
  EXPECT_EQ(RoundTrip(listener, path), "ping");
}

}  // namespace

// Temporary folders for tests: made fresh under /tmp, removed when the test passed and kept when
// it failed, so that the engineer can look at what it left. Removal never runs a shell. On
// Windows the folders are made in the user's temporary folder and paths use '/' between names.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace testutil {

// Removes path and everything below it without following links; false when something stayed.
inline bool RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

// Removes everything inside folder, keeping the folder; false when something stayed.
inline bool EmptyFolder(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (!RemoveTree(entry.path().string())) return false;
  return !ec;
}

// Removes a tree at the end of the scope, whatever the test's outcome (for folders outside the
// test's own temporary folder, such as one in /dev/shm).
struct RemoveAtEnd {
  std::string path;
  ~RemoveAtEnd() { RemoveTree(path); }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Sets (or, with an empty value, removes) a variable of this process's environment.
inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
#endif
}

// A fresh folder /tmp/<prefix>-XXXXXX (mode 0700; on Windows in the temporary folder); removed
// when the test has not failed.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "vexa-test") {
#ifdef _WIN32
    std::string base = std::filesystem::temp_directory_path().generic_string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    static unsigned s_count = 0;
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
      char unique[48];
      std::snprintf(unique, sizeof unique, "-%lx-%lx-%x", GetCurrentProcessId(), GetTickCount(), ++s_count);
      const std::string candidate = base + "/" + prefix + unique;
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) m_path = candidate;
    }
    EXPECT_FALSE(m_path.empty()) << "cannot make a folder in " << base;
#else
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    EXPECT_FALSE(m_path.empty()) << "cannot make a folder like " << pattern;
#endif
  }
  ~TempFolder() {
    if (!m_path.empty() && !::testing::Test::HasFailure()) RemoveTree(m_path);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Each test gets <tmp>/work as current directory and <tmp>/rt as VEXA_RUNTIME_DIR (made when
// first used); <tmp> stays when the test failed.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = std::make_unique<TempFolder>("vexa-support");
    m_root = m_folder->path();
    ASSERT_FALSE(m_root.empty());
    m_work = m_root + "/work";
    m_runtime = m_root + "/rt";
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::create_directory(m_work, ec)) << ec.message();
    std::filesystem::permissions(m_work, std::filesystem::perms::owner_all, ec);
    m_oldCwd = std::filesystem::current_path(ec).string();
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::current_path(m_work, ec);
    ASSERT_FALSE(ec) << ec.message();
    SetEnv("VEXA_RUNTIME_DIR", m_runtime);
  }
  void TearDown() override {
    std::error_code ec;
    if (!m_oldCwd.empty()) std::filesystem::current_path(m_oldCwd, ec);
    SetEnv("VEXA_RUNTIME_DIR", "");
    m_folder.reset();
  }
  std::string Work(const std::string& name) const { return m_work + "/" + name; }

  std::unique_ptr<TempFolder> m_folder;
  std::string m_root, m_work, m_runtime, m_oldCwd;
};

}  // namespace testutil

#include "Support/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

// Names each folder by process id and a per-process counter under the test temporary root, so
// parallel processes and objects do not collide.
TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    const char* base = std::getenv("VELMORA_TEST_TMP");
    const fs::path root = base != nullptr ? fs::path(base) : fs::temp_directory_path() / "velmora-tests";
    path_ = root / (std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Leftovers from an earlier process with the same id are removed first.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(path_, ignored);
}

ScopedCurrentDir::ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path())
{
    fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    fs::current_path(previous_);
}

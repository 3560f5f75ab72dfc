// A folder of the test's own under the system's temporary folder, removed with what it
// holds when the test ends; and whole files in and out. Portable (no system headers).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zova::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "zova-test-")
    {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto name = prefix + std::to_string(random()) + "-" + std::to_string(++counter);
            std::error_code error;
            if (std::filesystem::create_directory(base / name, error)) {
                path = base / name;
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made");
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Entries of the folder whose names start with the prefix.
    int countOf(const std::string& prefix) const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::filesystem::path path;
};

inline std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace zova::test

/*
 * Creates a uniquely named folder with mkdtemp under the given parent and removes the whole tree
 * in the destructor; on failure the path stays empty and nothing is removed. Files are written and
 * read in binary mode, so bytes pass unchanged, and WriteFile copies its bytes into a string and
 * goes through WriteText.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = (std::filesystem::path(parent) / "korvanto-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Path(const std::string& name) const {
    return m_path + "/" + name;
}

std::string TempDir::WriteFile(const std::string& name,
                               const std::vector<unsigned char>& bytes) const {
    return WriteText(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::WriteText(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<unsigned char> TempDir::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

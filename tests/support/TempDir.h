// A private temporary folder (mode 0700), removed with everything in it when the
// object goes.
#pragma once

#include <string>
#include <vector>

class TempDir {
public:
    // In the system's temporary folder ($TMPDIR, else /tmp).
    TempDir();
    // In parent: for a path that must stay short (a socket's) or that another user
    // must reach.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder; "" when it could not be made.
    const std::string& Path() const { return m_path; }
    // name inside the folder.
    std::string Path(const std::string& name) const;

    // Writes the file name in the folder, these bytes exactly; its path.
    std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::string WriteText(const std::string& name, const std::string& text) const;

    // Everything in the file at path; empty when it cannot be read.
    static std::vector<unsigned char> ReadFile(const std::string& path);

private:
    std::string m_path;
};

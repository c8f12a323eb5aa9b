// A fresh folder under the system's temporary folder, removed again with
// everything in it when the object goes.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with '/'.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }

    bool Exists(const std::string& name) const;
    std::string Read(const std::string& name) const;  // whole file, bytes as they are
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

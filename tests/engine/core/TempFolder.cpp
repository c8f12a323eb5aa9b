/*
 * Creates a uniquely named folder on construction, reads and writes files in it by plain name, and
 * deletes the tree on destruction.
 */
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tq_core_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern + "/";
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failed deletion without throwing out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

bool TempFolder::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + File(name));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + File(name));
    out << bytes;
}

// Shape_None.dat: the "None" reserve shape every case folder carries.
#pragma once

#include <string>

namespace tq::schema {

// Writes <folder>/Shape_None.dat (732 records of 80 characters plus CRLF).
// Throws std::runtime_error naming the file when it cannot be written.
void WriteShapeNoneFile(const std::string& folder);

}  // namespace tq::schema

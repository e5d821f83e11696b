#pragma once

#include <string>

namespace peers {

// Escapes text for an HTML or XML page or attribute value.
std::string escapeMarkup(const std::string& s);

}  // namespace peers

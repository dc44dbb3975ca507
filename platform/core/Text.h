#pragma once

#include <string>

// The text with the ASCII letters A to Z lower-cased and every other byte (UTF-8 sequences
// included) left as it was, whatever the locale: for file extensions, format names and header
// names, which are compared without regard to case.
std::string lowercased(std::string text);

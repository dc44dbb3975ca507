#pragma once

#include <string_view>

// The single-channel storage format of AMR-NB files: this header, then 20 ms frames.
namespace AmrStorage {

inline constexpr std::string_view header = "#!AMR\n";

} // namespace AmrStorage

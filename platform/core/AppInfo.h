#pragma once

#include <string>

// What the build says about the app: its version ("1.0", from the project's version) and the
// address of its review page, both fixed when the app is configured
// (-DVOICEREC_REVIEW_URL=https://... chooses another review page).
namespace AppInfo {
std::string version();
std::string reviewAddress();
} // namespace AppInfo

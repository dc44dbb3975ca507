/*
 * Lower-cases ASCII letters by hand, so the locale never changes the result.
 */
#include "platform/core/Text.h"

#include <algorithm>

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

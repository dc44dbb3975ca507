/*
 * Fills "%@" placeholders in order and writes each filled message to stderr as one line.
 */
#include "platform/core/Log.h"

#include <cstdio>

std::string Log::format(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Extra arguments are ignored, and a placeholder with no argument left vanishes: "a %@ b
        // %@" with {"x"} gives "a x b ". A lone '%' is copied as it is.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            if (next != args.end())
                out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void Log::write(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string line = Log::format(format, args);
    line += '\n';
    // One fwrite per line keeps lines from different threads whole.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

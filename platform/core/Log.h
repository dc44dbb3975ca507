#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// One plain line on stderr per message. The format takes "%@" placeholders, filled in order
// by the arguments: Log::write("Could not create file %@", {path}).
class Log {
public:
    static void write(std::string_view format, std::initializer_list<std::string_view> args = {});
    static std::string format(std::string_view format, std::initializer_list<std::string_view> args);
};

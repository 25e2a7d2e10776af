#pragma once

#include <cstring>
#include <string>

// A death test's pattern for exactly this text on the standard error stream:
// anchored at both ends, with every regular-expression character escaped.
inline std::string exactly(const std::string& text)
{
    std::string pattern = "^";
    for (char c : text) {
        if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// The system's reason for an error number, as the programs' lines end with
// it.
inline std::string reason(int error) { return std::strerror(error); }

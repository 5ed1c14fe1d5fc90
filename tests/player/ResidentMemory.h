#pragma once

#include <fstream>
#include <string>

// The process's resident memory in bytes, from /proc (-1 where it cannot be read).
inline long long residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

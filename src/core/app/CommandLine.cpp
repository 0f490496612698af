#include "core/app/CommandLine.h"

#include <algorithm>
#include <cctype>

std::string CommandLine::Folder() const {
    if (arguments.empty()) {
        return {};
    }
    std::string folder = arguments.front();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool CommandLine::AutoPlay() const {
    if (arguments.size() != 2) {
        return false;
    }
    std::string second = arguments[1];
    std::transform(second.begin(), second.end(), second.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return second == "/A";
}

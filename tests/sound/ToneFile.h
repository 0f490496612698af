#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <string>

// An MP3 file of a sine tone of whole seconds, made by lame from a sox signal, in the folder;
// returns its path, empty when a tool failed.
inline std::string ToneFile(const TempDir& dir, const std::string& name, int seconds, int hertz) {
    const std::string wav = dir.File(name + ".wav");
    const std::string mp3 = dir.File(name);
    const std::string command = "sox -q -n -r 44100 -c 2 '" + wav + "' synth " +
                                std::to_string(seconds) + " sine " + std::to_string(hertz) +
                                " gain -n -6 && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    return std::system(command.c_str()) == 0 ? mp3 : std::string();
}

#pragma once

#include "core/mpgtools/TMPEGFileInfo.h"

#include <cstdint>

class QWidget;

// The box that asks what to do with an MP3 file that could not be analysed: Cancel,
// Retry or Ignore, answered as 2, 4 or 5 (closing the box counts as Cancel).
namespace dialogs {

std::uint16_t ShowOpenErrorBox(const TMPEGFileInfo& info, QWidget* parent = nullptr);

// Makes the box the answer of every TMPEGAudio created from now on.
void InstallOpenErrorBox();

} // namespace dialogs

#pragma once

// The quality of the MP3 files that the output makes from titles of other formats: a constant
// bit rate, or LAME's variable bit rate at one of its levels (0 the best and largest, 9 the
// smallest). The numbers are the values the settings file stores: a constant rate as its
// kbit/s, a variable one as its level, so that the two never meet.
namespace output {

enum class Mp3Quality {
    Variable0 = 0,
    Variable1 = 1,
    Variable2 = 2,
    Variable3 = 3,
    Variable4 = 4,
    Variable5 = 5,
    Variable6 = 6,
    Variable7 = 7,
    Variable8 = 8,
    Variable9 = 9,
    Constant128 = 128,
    Constant160 = 160,
    Constant192 = 192, // what every player plays; the default
    Constant256 = 256,
    Constant320 = 320,
};

inline constexpr Mp3Quality kDefaultMp3Quality = Mp3Quality::Constant192;

inline constexpr bool IsVariable(Mp3Quality quality) {
    return static_cast<int>(quality) <= static_cast<int>(Mp3Quality::Variable9);
}

// The constant rate in kbit/s; 0 for a variable one.
inline constexpr int ConstantKbps(Mp3Quality quality) {
    return IsVariable(quality) ? 0 : static_cast<int>(quality);
}

// LAME's level of a variable rate; -1 for a constant one.
inline constexpr int VariableLevel(Mp3Quality quality) {
    return IsVariable(quality) ? static_cast<int>(quality) : -1;
}

} // namespace output

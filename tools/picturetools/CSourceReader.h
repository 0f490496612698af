#pragma once

// c2bin's reader of a C source that declares a picture as an unsigned char array (as mklogo
// writes it). The source is read by a small hand-written scanner: top-level declarations are
// split at ';', comments, preprocessor lines and string literals are skipped. Of the
// declarations it uses
//   - the one unsigned char (or uint8_t) array with a { } initializer: the bytes; hexadecimal,
//     decimal and octal values 0..255, a trailing comma allowed; its size, when given in the
//     brackets, must be the number of values;
//   - integer constants whose names end in "_width" / "Width" and "_height" / "Height" (or are
//     just "width" and "height"): when given, width x height must fill the array as YCbCr 4:2:0.
//
// The source is read through a window of a few kilobytes and the bytes go to the output in
// pieces.

#include <cstddef>
#include <cstdio>
#include <string>

namespace c2bin {

// Where the array's bytes go: Open when the array is found, Write for each piece, Commit once
// the whole source is read and checked. Open and Commit give false and a message on failure;
// a failed Write is reported by Commit.
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    virtual bool Open(std::string& error) = 0;
    virtual void Write(const unsigned char* bytes, std::size_t size) = 0;
    virtual bool Commit(std::string& error) = 0;
};

// Reads the source open in file and sends its array's bytes to out. Returns an empty string
// on success; otherwise "NAME:LINE: fault" for a fault in the source (NAME being sourceName),
// or the message of a failure to read the source or to write the output.
std::string ConvertSource(std::FILE* file, const std::string& sourceName, ByteOutput& out);

} // namespace c2bin

#pragma once

#include <memory>
#include <string>

// A decoded cover or background picture. The pixels live in the page layer; the collection
// only holds references, and every track that uses the same picture file shares one.
class Picture {
public:
    virtual ~Picture() = default;
};

using PictureRef = std::shared_ptr<const Picture>;

// Decodes picture files (BMP or JPEG) for the collection.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // The picture of the file, or nullptr with a message naming the file when it cannot be
    // decoded.
    virtual PictureRef Load(const std::string& path, std::string& error) = 0;
};

#pragma once

// What the output's video files are like: the picture's size and the audio's kind.
namespace output {

// 1920 x 1080 and 1280 x 720 with square pixels; 704 x 576, the player's page itself, for
// standard-definition players.
enum class VideoSize { Hd1080 = 1080, Hd720 = 720, Sd576 = 576 };

// AAC, which every television plays; or the MP3 frames as they are.
enum class VideoAudio { Aac, CopyMp3 };

inline constexpr VideoSize kDefaultVideoSize = VideoSize::Hd1080;
inline constexpr VideoAudio kDefaultVideoAudio = VideoAudio::Aac;

} // namespace output

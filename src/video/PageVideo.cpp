#include "video/PageVideo.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/ReservedTemporary.h"
#include "core/mpgtools/MpegHeader.h"
#include "video/AacConverter.h"
#include "video/FfmpegHandles.h"
#include "video/Mp3Frames.h"
#include "video/PageEncoder.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace video {
namespace {

// Pictures a second: constant, as every television's list has it.
constexpr int kPicturesPerSecond = 25;
// The pictures and the audio lie in the file by turns, half a second of each: few enough
// chunks for a small index, near enough for a player that reads the file front to back.
constexpr int kInterleaveDivisor = 2;
constexpr int kIoBufferBytes = 1024 * 1024;

// FFmpeg's log goes to the console, where the user has nothing to do with it: errors come
// back through the calls' results instead.
void SilenceFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The MP4 file under a hidden temporary name beside the target, written through FFmpeg's
// I/O by calls on our own descriptor; locked while it is written, so that the cleaning of
// another run never takes it for a leftover, and removed unless it was renamed over the
// target.
class TemporaryFile {
public:
    bool Create(const std::string& target, std::string& reason) {
        file_.emplace(target);
        if (!file_->Reserve()) {
            reason = file_->Error();
            file_.reset();
            return false;
        }
        return true;
    }

    bool Commit(bool sync, std::string& reason) {
        if (!file_ || !file_->Commit(sync)) {
            reason = file_ ? file_->Error() : std::strerror(EBADF);
            return false;
        }
        return true;
    }

    int Descriptor() const { return file_ ? file_->Descriptor() : -1; }

    static int Write(void* opaque, std::uint8_t* bytes, int size) {
        const int fd = static_cast<TemporaryFile*>(opaque)->Descriptor();
        int left = size;
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(left));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return AvErrorOf(written < 0 ? errno : ENOSPC);
            }
            bytes += written;
            left -= static_cast<int>(written);
        }
        return size;
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        const int fd = static_cast<TemporaryFile*>(opaque)->Descriptor();
        if (whence == AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(fd, &info) == 0 ? info.st_size : AvErrorOf(errno);
        }
        const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AvErrorOf(errno) : at;
    }

private:
    std::optional<io::ReservedTemporary> file_;
};

struct OutputFree {
    void operator()(AVFormatContext* c) const {
        if (c->pb != nullptr) {
            av_freep(&c->pb->buffer);
            avio_context_free(&c->pb);
        }
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

// The muxer's second pass, which moves the index to the front when the room kept for it was
// too small, reads back what it wrote: a reader of the same file at a place of its own.
struct FileReader {
    int fd = -1;
    std::int64_t at = 0;

    static int Read(void* opaque, std::uint8_t* bytes, int size) {
        auto* reader = static_cast<FileReader*>(opaque);
        for (;;) {
            const ssize_t got =
                ::pread(reader->fd, bytes, static_cast<std::size_t>(size), reader->at);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return AvErrorOf(errno);
            }
            if (got == 0) {
                return AvEndOfFileCode();
            }
            reader->at += got;
            return static_cast<int>(got);
        }
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* reader = static_cast<FileReader*>(opaque);
        struct stat info {};
        if (::fstat(reader->fd, &info) != 0) {
            return AvErrorOf(errno);
        }
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return info.st_size;
        case SEEK_SET:
            reader->at = offset;
            break;
        case SEEK_CUR:
            reader->at += offset;
            break;
        case SEEK_END:
            reader->at = info.st_size + offset;
            break;
        default:
            return AvErrorOf(EINVAL);
        }
        return reader->at;
    }
};

int OpenReader(AVFormatContext* output, AVIOContext** pb, const char* /*url*/, int flags,
               AVDictionary** /*options*/) {
    if ((flags & AVIO_FLAG_WRITE) != 0) {
        return AvErrorOf(EINVAL);
    }
    auto reader = std::make_unique<FileReader>();
    reader->fd = static_cast<TemporaryFile*>(output->opaque)->Descriptor();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) {
        return AvErrorOf(ENOMEM);
    }
    *pb = avio_alloc_context(buffer, kIoBufferBytes, 0, reader.get(), &FileReader::Read, nullptr,
                             &FileReader::Seek);
    if (*pb == nullptr) {
        av_free(buffer);
        return AvErrorOf(ENOMEM);
    }
    reader.release();
    return 0;
}

int CloseReader(AVFormatContext* /*output*/, AVIOContext* pb) {
    delete static_cast<FileReader*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

// What a part brings to the file: its kind and count of frames (read from the file once to
// plan the times, and again, a window at a time, as they are written) and where it starts
// and ends, in samples of the file's audio.
struct PartPlan {
    Mp3Summary audio;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// A page as the video shows it: from its key picture at `first`, for `count` pictures, a key
// again at the start of each group.
struct Shown {
    std::size_t part = 0;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int64_t groupLength = 0;
    PacketPtr key;
};

// Whether the MP4 file can hold the frames as they are. FFmpeg's MP4 writer has no Layer I,
// and refuses Layer III below 16 kHz (MPEG-2.5) as not standard: such audio is converted.
bool ContainerTakesFrames(const Mp3Format& format) {
    constexpr int kLowestMp3Rate = 16000;
    return avformat_query_codec(av_guess_format("mp4", nullptr, nullptr),
                                CodecOfLayer(format.layer), FF_COMPLIANCE_NORMAL) == 1 &&
           !(format.layer == 3 && format.sampleRate < kLowestMp3Rate);
}

// The AAC track's rate: 44.1 and 48 kHz stay, every other one becomes 48 kHz.
int AacRateFor(int sourceRate) {
    return sourceRate == 44100 || sourceRate == 48000 ? sourceRate : 48000;
}

class Writer {
public:
    Writer(const std::string& target, const std::vector<VideoPart>& parts,
           const VideoOptions& options)
        : target_(target)
        , parts_(parts)
        , options_(options)
        , frame_(FrameOf(options.size)) {}

    bool Run(std::string& error);

private:
    enum class Index { Reserved, SecondPass };

    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }
    bool Fail(std::string& error, const std::string& reason) {
        error = i18n::Text("E2301", {target_, reason});
        return false;
    }
    bool Plan(std::string& error);
    void PlanPictures();
    bool EncodeKeys(std::string& error);
    std::int64_t IndexBytes() const;
    bool Write(Index index, std::string& error, bool& indexTooSmall);
    bool OpenOutput(Index index, std::string& error);
    bool WritePicturesUpTo(std::int64_t audioTime, std::string& reason);
    bool WritePicture(std::string& reason);
    bool WriteAudio(AVPacket* packet, std::string& reason);
    bool WriteAudioParts(std::string& error);
    bool WritePacket(AVPacket* packet, AVStream* stream, AVRational timeBase, std::string& reason);
    std::string AudioText() const;

    const std::string& target_;
    const std::vector<VideoPart>& parts_;
    const VideoOptions& options_;
    const Frame frame_;

    std::vector<PartPlan> plan_;
    bool copy_ = true;
    int sampleRate_ = 0; // of the audio track
    int channels_ = 0;
    std::vector<Shown> shown_;
    std::int64_t pictures_ = 0; // in the whole video
    std::int64_t keys_ = 0;
    // The picture to write next, and the page it belongs to.
    std::int64_t nextPicture_ = 0;
    std::size_t nextShown_ = 0;
    PageEncoder* pageEncoder_ = nullptr;
    std::optional<AacConverter> aac_;
    bool writeFailed_ = false; // the last failure was the file's, not the conversion's
    std::optional<TemporaryFile> file_;
    OutputPtr output_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
};

bool Writer::Plan(std::string& error) {
    plan_.resize(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const VideoPart& part = parts_[i];
        if (part.picture.size() != frame_.Bytes()) {
            error = i18n::Text("E2304", {part.mp3Path, std::to_string(frame_.width),
                                         std::to_string(frame_.height)});
            return false;
        }
        if (Cancelled()) {
            error = i18n::Text("E2307", {target_});
            return false;
        }
        Mp3FrameReader reader;
        if (!reader.Open(part.mp3Path, error)) {
            return false;
        }
        Mp3Frame frame;
        while (reader.Next(frame, error)) {
            if (reader.FramesRead() % 8192 == 0 && Cancelled()) {
                error = i18n::Text("E2307", {target_});
                return false;
            }
        }
        if (!error.empty()) {
            return false;
        }
        if (reader.FramesRead() == 0) {
            error = i18n::Text("E2303", {part.mp3Path});
            return false;
        }
        if (!reader.CheckComplete(error)) {
            return false;
        }
        plan_[i].audio = {reader.Format(), reader.FramesRead()};
    }
    const Mp3Format& lead = plan_.front().audio.format;
    // One track can hold copied frames only when every file has the first one's kind of
    // frame, rate and channel count; an album that mixes them is converted to AAC as a
    // whole, at the first file's rate.
    copy_ = options_.audio == AudioMode::CopyMp3 && ContainerTakesFrames(lead);
    for (const PartPlan& part : plan_) {
        copy_ = copy_ && part.audio.format == lead;
    }
    sampleRate_ = copy_ ? lead.sampleRate : AacRateFor(lead.sampleRate);
    channels_ = copy_ ? lead.channels : 2;
    std::int64_t time = 0;
    for (PartPlan& part : plan_) {
        part.start = time;
        time += av_rescale(part.audio.Samples(), sampleRate_, part.audio.format.sampleRate);
        part.end = time;
    }
    PlanPictures();
    return true;
}

// Every picture lasts 1/25 s, from the start to past the end of the audio. A page starts at
// the picture in which its title's audio starts, so that a seek to the title's start lands on
// its key. A page that would stand for less than two pictures is not shown: its pictures go to
// the page before (the first page's to the page after), so no key follows a key directly.
void Writer::PlanPictures() {
    const auto pictureAt = [this](std::int64_t samples) {
        return samples * kPicturesPerSecond / sampleRate_;
    };
    pictures_ = (plan_.back().end * kPicturesPerSecond + sampleRate_ - 1) / sampleRate_;
    std::int64_t pending = 0; // pictures before the first page shown
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const std::int64_t first = pictureAt(plan_[i].start);
        const std::int64_t end = i + 1 < plan_.size() ? pictureAt(plan_[i + 1].start) : pictures_;
        if (end - first >= 2) {
            shown_.push_back({i, first - pending, end - first + pending, 0, nullptr});
            pending = 0;
        } else if (!shown_.empty()) {
            shown_.back().count += end - first;
        } else {
            pending += end - first;
        }
    }
    if (shown_.empty()) {
        shown_.push_back({0, 0, pictures_, 0, nullptr});
    }
    keys_ = 0;
    for (Shown& page : shown_) {
        // Groups of equal length, none longer than the encoder's.
        const std::int64_t groups =
            (page.count + PageEncoder::kGroupPictures - 1) / PageEncoder::kGroupPictures;
        page.groupLength = (page.count + groups - 1) / groups;
        keys_ += groups;
    }
}

bool Writer::EncodeKeys(std::string& error) {
    std::string reason;
    pageEncoder_ = ThreadEncoder(options_.size, reason);
    if (pageEncoder_ == nullptr) {
        error = i18n::Text("E2308", {target_, reason});
        return false;
    }
    for (Shown& page : shown_) {
        if (Cancelled()) {
            error = i18n::Text("E2307", {target_});
            return false;
        }
        if (!pageEncoder_->EncodeKey(parts_[page.part].picture, page.key, reason)) {
            error = i18n::Text("E2308", {target_, reason});
            return false;
        }
    }
    return true;
}

// Room for the index at the start of the file: more than it takes for the pictures, audio
// frames, chunks and chapters of the plan.
std::int64_t Writer::IndexBytes() const {
    constexpr std::int64_t kFixed = 16 * 1024;   // the boxes of the file and its tracks
    constexpr std::int64_t kPerSample = 4;       // a sample's size
    constexpr std::int64_t kPerChunk = 8 + 12;   // a chunk's place and its run of samples
    constexpr std::int64_t kPerChapter = 2 * 40; // both forms of a chapter, beside its name
    const std::int64_t seconds = plan_.back().end / sampleRate_ + 1;
    const std::int64_t audioFrames =
        copy_ ? std::accumulate(
                    plan_.begin(), plan_.end(), std::int64_t{0},
                    [](std::int64_t sum, const PartPlan& part) { return sum + part.audio.frames; })
              : plan_.back().end / 1024 + 2 + static_cast<std::int64_t>(plan_.size()) * 2;
    const std::int64_t chunks =
        2 * (seconds * kInterleaveDivisor + 2) + static_cast<std::int64_t>(parts_.size()) * 2;
    std::int64_t chapters = 0;
    if (parts_.size() > 1) {
        for (const VideoPart& part : parts_) {
            chapters += kPerChapter + 2 * static_cast<std::int64_t>(part.title.size());
        }
    }
    const std::int64_t bytes = kFixed + (pictures_ + audioFrames) * kPerSample +
                               keys_ * kPerSample + chunks * kPerChunk + chapters;
    return bytes + bytes / 8;
}

bool Writer::OpenOutput(Index index, std::string& error) {
    std::string reason;
    file_.emplace();
    if (!file_->Create(target_, reason)) {
        return Fail(error, reason);
    }
    AVFormatContext* made = nullptr;
    int code = avformat_alloc_output_context2(&made, nullptr, "mp4", nullptr);
    output_.reset(made);
    if (code < 0) {
        return Fail(error, AvErrorText(code));
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    output_->pb = buffer == nullptr
                      ? nullptr
                      : avio_alloc_context(buffer, kIoBufferBytes, 1, &*file_, nullptr,
                                           &TemporaryFile::Write, &TemporaryFile::Seek);
    if (output_->pb == nullptr) {
        av_free(buffer);
        return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
    }
    // The muxer would hand every packet to the file on its own, a system call per MP3 frame;
    // the buffer goes to the file when it is full.
    output_->flush_packets = 0;
    output_->opaque = &*file_;
    output_->io_open = &OpenReader;
    output_->io_close2 = &CloseReader;

    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    if (videoStream_ == nullptr || audioStream_ == nullptr) {
        return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
    }
    if (!pageEncoder_->CopyParameters(videoStream_->codecpar, reason)) {
        return Fail(error, reason);
    }
    videoStream_->time_base = AVRational{1, kPicturesPerSecond};
    videoStream_->avg_frame_rate = AVRational{kPicturesPerSecond, 1};
    videoStream_->r_frame_rate = AVRational{kPicturesPerSecond, 1};
    videoStream_->sample_aspect_ratio = videoStream_->codecpar->sample_aspect_ratio;
    audioStream_->time_base = AVRational{1, sampleRate_};
    if (copy_) {
        const Mp3Format& lead = plan_.front().audio.format;
        AVCodecParameters& audio = *audioStream_->codecpar;
        audio.codec_type = AVMEDIA_TYPE_AUDIO;
        audio.codec_id = CodecOfLayer(lead.layer);
        audio.sample_rate = sampleRate_;
        av_channel_layout_default(&audio.ch_layout, channels_);
        audio.frame_size = lead.samplesPerFrame;
    } else {
        aac_.emplace();
        if (!aac_->Open(sampleRate_, channels_, options_.aacBitRate, reason)) {
            error = i18n::Text(
                "E2635", {target_, std::to_string(sampleRate_), std::to_string(channels_), reason});
            return false;
        }
        if (!aac_->CopyParameters(audioStream_->codecpar, reason)) {
            return Fail(error, reason);
        }
    }

    if (plan_.size() > 1) {
        output_->chapters = static_cast<AVChapter**>(av_calloc(plan_.size(), sizeof(AVChapter*)));
        if (output_->chapters == nullptr) {
            return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
        }
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (chapter == nullptr) {
                return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
            }
            output_->chapters[i] = chapter;
            output_->nb_chapters = static_cast<unsigned>(i + 1);
            chapter->id = static_cast<std::int64_t>(i + 1);
            chapter->time_base = AVRational{1, sampleRate_};
            chapter->start = plan_[i].start;
            chapter->end = plan_[i].end;
            av_dict_set(&chapter->metadata, "title", parts_[i].title.c_str(), 0);
        }
    }
    for (const auto& [key, value] :
         {std::pair{"title", &options_.title}, std::pair{"artist", &options_.artist},
          std::pair{"album", &options_.album}}) {
        if (!value->empty()) {
            av_dict_set(&output_->metadata, key, value->c_str(), 0);
        }
    }
    // The index goes before the media data, where players over a network need it: into room
    // kept for it at the start, or, when that was too small, moved there by a second pass.
    AVDictionary* muxing = nullptr;
    if (index == Index::Reserved) {
        av_dict_set_int(&muxing, "moov_size",
                        options_.indexBytes > 0 ? options_.indexBytes : IndexBytes(), 0);
    } else {
        av_dict_set(&muxing, "movflags", "faststart", 0);
    }
    code = avformat_write_header(output_.get(), &muxing);
    av_dict_free(&muxing);
    if (code < 0) {
        error = i18n::Text("E2632", {target_, AudioText(), AvErrorText(code)});
        return false;
    }
    return true;
}

// The audio track as the file holds it, for a message.
std::string Writer::AudioText() const {
    if (copy_) {
        const Mp3Format& lead = plan_.front().audio.format;
        return i18n::Text("E2633",
                          {mpgtools::VersionText(lead.version), mpgtools::LayerText(lead.layer),
                           std::to_string(lead.sampleRate), std::to_string(lead.channels)});
    }
    return i18n::Text("E2634", {std::to_string(sampleRate_), std::to_string(channels_)});
}

bool Writer::WritePacket(AVPacket* packet, AVStream* stream, AVRational timeBase,
                         std::string& reason) {
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    if (const int code = av_write_frame(output_.get(), packet); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

// The next picture: its page's key at the start of each group, else the repeat of its place.
bool Writer::WritePicture(std::string& reason) {
    while (shown_[nextShown_].first + shown_[nextShown_].count <= nextPicture_) {
        ++nextShown_;
    }
    const Shown& page = shown_[nextShown_];
    const std::int64_t place = (nextPicture_ - page.first) % page.groupLength;
    PacketPtr packet(av_packet_clone(place == 0 ? page.key.get()
                                                : &pageEncoder_->Repeat(static_cast<int>(place))));
    if (!packet) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    packet->pts = nextPicture_;
    packet->dts = nextPicture_;
    packet->duration = 1;
    ++nextPicture_;
    return WritePacket(packet.get(), videoStream_, AVRational{1, kPicturesPerSecond}, reason);
}

// Once the audio reaches the pictures written, the pictures of the next half second go
// first.
bool Writer::WritePicturesUpTo(std::int64_t audioTime, std::string& reason) {
    if (nextPicture_ * sampleRate_ > audioTime * kPicturesPerSecond) {
        return true;
    }
    const std::int64_t until = audioTime + sampleRate_ / kInterleaveDivisor;
    while (nextPicture_ < pictures_ && nextPicture_ * sampleRate_ < until * kPicturesPerSecond) {
        if (!WritePicture(reason)) {
            return false;
        }
    }
    return true;
}

bool Writer::WriteAudio(AVPacket* packet, std::string& reason) {
    return WritePicturesUpTo(packet->pts, reason) &&
           WritePacket(packet, audioStream_, AVRational{1, sampleRate_}, reason);
}

// Reads each file again, a window at a time, and writes its frames as they are or converted.
// A file must hold the frames its first reading planned the times by.
bool Writer::WriteAudioParts(std::string& error) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
    }
    const AacConverter::Sink sink = [this](AVPacket* converted, std::string& why) {
        writeFailed_ = !WriteAudio(converted, why);
        return !writeFailed_;
    };
    std::string reason;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const PartPlan& part = plan_[i];
        const std::string& mp3 = parts_[i].mp3Path;
        Mp3FrameReader reader;
        if (!reader.Open(mp3, error)) {
            return false;
        }
        if (reader.Format() != part.audio.format) {
            error = i18n::Text("E2305", {mp3});
            return false;
        }
        if (!copy_ && !aac_->BeginPart(reader.Format(), reason)) {
            error = i18n::Text("E2636", {mp3, mpgtools::LayerText(reader.Format().layer), reason});
            return false;
        }
        // A failure of the conversion names the MP3 file, one of writing the video file.
        const auto failed = [&] {
            error = writeFailed_ ? i18n::Text("E2637", {target_, mp3, reason})
                                 : i18n::Text("E2306", {mp3, reason});
            return false;
        };
        std::int64_t time = part.start;
        const int samples = part.audio.format.samplesPerFrame;
        Mp3Frame frame;
        while (reader.Next(frame, error)) {
            if (reader.FramesRead() > part.audio.frames) {
                error = i18n::Text("E2305", {mp3});
                return false;
            }
            if (reader.FramesRead() % 1024 == 0 && Cancelled()) {
                error = i18n::Text("E2307", {target_});
                return false;
            }
            if (copy_) {
                // The packet borrows the frame's bytes; the muxer copies what it keeps.
                packet->data = const_cast<std::uint8_t*>(frame.data);
                packet->size = static_cast<int>(frame.size);
                packet->pts = time;
                packet->dts = time;
                packet->duration = samples;
                packet->flags = AV_PKT_FLAG_KEY;
                time += samples;
                if (!WriteAudio(packet.get(), reason)) {
                    error = i18n::Text("E2637", {target_, mp3, reason});
                    return false;
                }
            } else if (!aac_->AddFrame(frame, sink, reason)) {
                return failed();
            }
        }
        if (!error.empty()) {
            return false;
        }
        if (reader.FramesRead() != part.audio.frames) {
            error = i18n::Text("E2305", {mp3});
            return false;
        }
        if (!copy_ && !aac_->EndPart(sink, reason)) {
            return failed();
        }
    }
    if (!copy_ && !aac_->Finish(sink, reason)) {
        return Fail(error, reason);
    }
    return true;
}

// One writing of the whole file. The muxer refuses room for the index that turned out too
// small only at the end, with EINVAL: that is told apart, for the second way.
bool Writer::Write(Index index, std::string& error, bool& indexTooSmall) {
    indexTooSmall = false;
    nextPicture_ = 0;
    nextShown_ = 0;
    writeFailed_ = false;
    if (!OpenOutput(index, error) || !WriteAudioParts(error)) {
        return false;
    }
    std::string reason;
    while (nextPicture_ < pictures_) {
        if (!WritePicture(reason)) {
            return Fail(error, reason);
        }
    }
    if (const int code = av_write_trailer(output_.get()); code < 0) {
        indexTooSmall = index == Index::Reserved && code == AvErrorOf(EINVAL);
        return Fail(error, AvErrorText(code));
    }
    avio_flush(output_->pb);
    if (output_->pb->error < 0) {
        return Fail(error, AvErrorText(output_->pb->error));
    }
    return true;
}

bool Writer::Run(std::string& error) {
    if (parts_.empty()) {
        return Fail(error, AvErrorText(AvErrorOf(EINVAL)));
    }
    if (!Plan(error) || !EncodeKeys(error)) {
        return false;
    }
    bool indexTooSmall = false;
    bool written =
        Write(options_.indexBytes < 0 ? Index::SecondPass : Index::Reserved, error, indexTooSmall);
    if (!written && indexTooSmall) {
        output_.reset();
        file_.reset();
        aac_.reset();
        error.clear();
        written = Write(Index::SecondPass, error, indexTooSmall);
    }
    if (!written) {
        return false;
    }
    if (Cancelled()) {
        error = i18n::Text("E2307", {target_});
        return false;
    }
    std::string reason;
    if (!file_->Commit(options_.flush == io::AtomicFile::Flush::EachFile, reason)) {
        return Fail(error, reason);
    }
    return true;
}

} // namespace

bool WriteVideo(const std::string& target, const std::vector<VideoPart>& parts,
                const VideoOptions& options, std::string& error) {
    SilenceFfmpegLog();
    Writer writer(target, parts, options);
    return writer.Run(error);
}

} // namespace video

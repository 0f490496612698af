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
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace video {
namespace {

// A picture this often, every other one a key picture from each page's start: key pictures,
// where seeking lands, are 8 s apart, and never more than 9 s where a last picture takes over
// a short rest.
constexpr int kSecondsPerPicture = 4;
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

// What a part brings to the file: its kind and count of frames (read from the file once to
// plan the times, and again, a window at a time, as they are written) and where it starts
// and ends, in samples of the file's audio.
struct PartPlan {
    Mp3Summary audio;
    std::int64_t start = 0;
    std::int64_t end = 0;
    PacketPtr key;
    PacketPtr repeat;
};

// One picture of the video: shown from time for duration, its page's key or the repeat.
struct Picture {
    std::size_t part = 0;
    std::int64_t time = 0;
    std::int64_t duration = 0;
    bool repeat = false;
};

// The page encoder of the calling thread, opened at its first use and kept for the next
// videos: opening one costs as much as encoding a page. Every page starts with a key
// picture, so nothing of one video reaches the next. Nullptr, with the reason, when it cannot
// be opened.
PageEncoder* ThreadEncoder(std::string& reason) {
    thread_local std::unique_ptr<PageEncoder> encoder;
    if (encoder == nullptr) {
        auto opened = std::make_unique<PageEncoder>();
        if (!opened->Open(reason)) {
            return nullptr;
        }
        encoder = std::move(opened);
    }
    return encoder.get();
}

// Whether the MP4 file can hold the frames as they are. FFmpeg's MP4 writer has no Layer I,
// and refuses Layer III below 16 kHz (MPEG-2.5) as not standard: such audio is converted.
bool ContainerTakesFrames(const Mp3Format& format) {
    constexpr int kLowestMp3Rate = 16000;
    return avformat_query_codec(av_guess_format("mp4", nullptr, nullptr),
                                CodecOfLayer(format.layer), FF_COMPLIANCE_NORMAL) == 1 &&
           !(format.layer == 3 && format.sampleRate < kLowestMp3Rate);
}

class Writer {
public:
    Writer(const std::string& target, const std::vector<VideoPart>& parts,
           const VideoOptions& options)
        : target_(target)
        , parts_(parts)
        , options_(options) {}

    bool Run(std::string& error);

private:
    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }
    bool Fail(std::string& error, const std::string& reason) {
        error = i18n::Text("E2301", {target_, reason});
        return false;
    }
    bool Plan(std::string& error);
    bool OpenOutput(std::string& error);
    bool WritePicturesUpTo(std::int64_t time, std::string& reason);
    bool WriteAudio(AVPacket* packet, std::string& reason);
    bool WriteAudioParts(std::string& error);
    bool WritePacket(AVPacket* packet, AVStream* stream, std::string& reason);
    std::string AudioText() const;

    const std::string& target_;
    const std::vector<VideoPart>& parts_;
    const VideoOptions& options_;

    std::vector<PartPlan> plan_;
    bool copy_ = true;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::deque<Picture> pictures_;
    PageEncoder* pageEncoder_ = nullptr;
    AacConverter aac_;
    bool writeFailed_ = false; // the last failure was the file's, not the conversion's
    TemporaryFile file_;
    OutputPtr output_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
};

bool Writer::Plan(std::string& error) {
    plan_.resize(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const VideoPart& part = parts_[i];
        if (part.picture.size() != kPageBytes) {
            error = i18n::Text("E2304", {part.mp3Path});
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
    sampleRate_ = lead.sampleRate;
    channels_ = lead.channels;
    // One track can hold copied frames only when every file has the first one's kind of
    // frame, rate and channel count; an album that mixes them is converted to AAC as a
    // whole, at the first file's rate and channel count.
    copy_ = options_.audio == AudioMode::CopyMp3 && ContainerTakesFrames(lead);
    for (const PartPlan& part : plan_) {
        copy_ = copy_ && part.audio.format == lead;
    }
    std::int64_t time = 0;
    for (PartPlan& part : plan_) {
        part.start = time;
        time += av_rescale(part.audio.Samples(), sampleRate_, part.audio.format.sampleRate);
        part.end = time;
    }

    // A picture every few seconds from each part's start, its page's key and repeat by turns,
    // the last one lasting to the part's end.
    // A last picture of less than a second is left out, its time given to the one before: so
    // no two pictures come closer than a reader's frame grid (the stream's 1/25 s) can tell
    // apart, unless a whole part is that short.
    const std::int64_t spacing = std::int64_t{kSecondsPerPicture} * sampleRate_;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const std::size_t first = pictures_.size();
        bool repeat = false;
        for (std::int64_t t = plan_[i].start; t < plan_[i].end; t += spacing) {
            pictures_.push_back({i, t, std::min(spacing, plan_[i].end - t), repeat});
            repeat = !repeat;
        }
        if (pictures_.size() - first >= 2 && pictures_.back().duration < sampleRate_) {
            const std::int64_t rest = pictures_.back().duration;
            pictures_.pop_back();
            pictures_.back().duration += rest;
        }
    }
    return true;
}

bool Writer::OpenOutput(std::string& error) {
    std::string reason;
    if (!file_.Create(target_, reason)) {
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
                      : avio_alloc_context(buffer, kIoBufferBytes, 1, &file_, nullptr,
                                           &TemporaryFile::Write, &TemporaryFile::Seek);
    if (output_->pb == nullptr) {
        av_free(buffer);
        return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
    }
    // The muxer would hand every packet to the file on its own, a system call per MP3 frame;
    // the buffer goes to the file when it is full.
    output_->flush_packets = 0;

    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    if (videoStream_ == nullptr || audioStream_ == nullptr) {
        return Fail(error, AvErrorText(AvErrorOf(ENOMEM)));
    }
    if (!pageEncoder_->CopyParameters(videoStream_->codecpar, reason)) {
        return Fail(error, reason);
    }
    videoStream_->time_base = AVRational{1, sampleRate_};
    videoStream_->sample_aspect_ratio = AVRational{12, 11};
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
        if (!aac_.Open(sampleRate_, channels_, reason)) {
            error = i18n::Text(
                "E2635", {target_, std::to_string(sampleRate_), std::to_string(channels_), reason});
            return false;
        }
        if (!aac_.CopyParameters(audioStream_->codecpar, reason)) {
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
    if (code = avformat_write_header(output_.get(), nullptr); code < 0) {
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

bool Writer::WritePacket(AVPacket* packet, AVStream* stream, std::string& reason) {
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, AVRational{1, sampleRate_}, stream->time_base);
    if (const int code = av_write_frame(output_.get(), packet); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

bool Writer::WritePicturesUpTo(std::int64_t time, std::string& reason) {
    while (!pictures_.empty() && pictures_.front().time <= time) {
        const Picture& picture = pictures_.front();
        const PartPlan& part = plan_[picture.part];
        PacketPtr packet(av_packet_clone(picture.repeat ? part.repeat.get() : part.key.get()));
        if (!packet) {
            reason = AvErrorText(AvErrorOf(ENOMEM));
            return false;
        }
        packet->pts = picture.time;
        packet->dts = picture.time;
        packet->duration = picture.duration;
        if (!WritePacket(packet.get(), videoStream_, reason)) {
            return false;
        }
        pictures_.pop_front();
    }
    return true;
}

bool Writer::WriteAudio(AVPacket* packet, std::string& reason) {
    return WritePicturesUpTo(packet->pts, reason) && WritePacket(packet, audioStream_, reason);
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
        if (!copy_ && !aac_.BeginPart(reader.Format(), reason)) {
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
            } else if (!aac_.AddFrame(frame, sink, reason)) {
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
        if (!copy_ && !aac_.EndPart(sink, reason)) {
            return failed();
        }
    }
    if (!copy_ && !aac_.Finish(sink, reason)) {
        return Fail(error, reason);
    }
    return true;
}

bool Writer::Run(std::string& error) {
    if (parts_.empty()) {
        return Fail(error, AvErrorText(AvErrorOf(EINVAL)));
    }
    if (!Plan(error)) {
        return false;
    }
    std::string reason;
    pageEncoder_ = ThreadEncoder(reason);
    if (pageEncoder_ == nullptr) {
        error = i18n::Text("E2308", {target_, reason});
        return false;
    }
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (Cancelled()) {
            error = i18n::Text("E2307", {target_});
            return false;
        }
        if (!pageEncoder_->Encode(parts_[i].picture, plan_[i].key, plan_[i].repeat, reason)) {
            error = i18n::Text("E2308", {target_, reason});
            return false;
        }
    }
    if (!OpenOutput(error)) {
        return false;
    }
    if (!WriteAudioParts(error)) {
        return false;
    }
    if (!WritePicturesUpTo(plan_.back().end, reason)) {
        return Fail(error, reason);
    }
    if (const int code = av_write_trailer(output_.get()); code < 0) {
        return Fail(error, AvErrorText(code));
    }
    avio_flush(output_->pb);
    if (output_->pb->error < 0) {
        return Fail(error, AvErrorText(output_->pb->error));
    }
    if (Cancelled()) {
        error = i18n::Text("E2307", {target_});
        return false;
    }
    if (!file_.Commit(options_.flush == io::AtomicFile::Flush::EachFile, reason)) {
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

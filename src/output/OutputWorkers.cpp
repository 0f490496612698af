#include "output/OutputWorkers.h"

#include "core/formats/FormatTag.h"
#include "output/Mp3Encoder.h"

#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/text/Utf8Path.h"
#include "page/BmpFile.h"
#include "page/JpegFile.h"
#include "picturetools/PictureTools.h"
#include "video/PageVideo.h"

#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace output {
namespace {

using Clock = std::chrono::steady_clock;

// A file copied onto itself (a collection read from its own output) is already in place;
// `copied` tells whether a file was written. The copy is written beside the target under a
// short temporary name (it fits wherever the target's name fits), flushed to the device and
// renamed over the target when complete, so a failed copy (a full disk, a failing device)
// leaves no part of a file behind and is never taken for a complete one.
bool CopyOver(const std::string& from, const std::string& to, bool& copied, std::string& reason) {
    std::error_code error;
    copied = false;
    if (fs::equivalent(text::PathFromUtf8(from), text::PathFromUtf8(to), error)) {
        return true;
    }
    const int source = io::OpenRegularFile(from, reason);
    if (source < 0) {
        reason = from + ": " + reason;
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{source};
    // The run flushes the output's file system once at its end.
    io::AtomicFile target(to, io::AtomicFile::Flush::Later);
    if (!target.Open()) {
        reason = target.Error();
        return false;
    }
    thread_local std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = from + ": " + std::strerror(errno);
            return false; // the temporary file goes with the target object
        }
        if (got == 0) {
            break;
        }
        if (!target.Write(buffer.data(), static_cast<std::size_t>(got))) {
            reason = target.Error();
            return false;
        }
    }
    copied = target.Commit();
    if (!copied) {
        reason = target.Error();
    }
    return copied;
}

// A file of the working folder moved to its place in the output: renamed when both are on one
// file system, otherwise copied. `moved` tells whether a file was written at `to`.
bool MoveOver(const std::string& from, const std::string& to, bool& moved, std::string& reason) {
    std::error_code error;
    fs::rename(text::PathFromUtf8(from), text::PathFromUtf8(to), error);
    if (error == std::errc::cross_device_link) {
        return CopyOver(from, to, moved, reason);
    }
    moved = !error;
    if (error) {
        reason = error.message();
    }
    return moved;
}

// Runs a tool with `dir` as its current folder and waits for it to end; its output is thrown
// away and its messages go to our standard error. The tool is started from an argument list,
// never through a shell, with the program's environment and no open file but the standard
// ones. A tool that cannot be started is skipped: its missing file tells.
void RunTool(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& dir) {
    const std::string programPath = text::PathFromUtf8(program).native();
    const std::string dirPath = text::PathFromUtf8(dir).native();
    std::vector<std::string> args{programPath};
    for (const std::string& argument : arguments) {
        args.push_back(text::PathFromUtf8(argument).native());
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, dirPath.c_str());
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, programPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The files a title wrote, and those that failed with their reasons.
struct TitleFiles {
    TitleResult& result;
    std::vector<std::string> written;

    void Check(bool ok, bool wrote, const std::string& file, const std::string& reason) {
        if (wrote) {
            written.push_back(file);
        }
        if (!ok) {
            result.failures.push_back(file + ": " + reason);
        }
    }
};

// The largest cover a converted title's MP3 file takes from a picture file.
constexpr std::int64_t kMostCoverBytes = std::int64_t{16} << 20;

// The tags of a converted title with its cover: the bytes of its picture file, or of the
// picture embedded in its own file, as they are.
Mp3Tags TagsWithCover(const TitleJob& job) {
    Mp3Tags tags = job.tags;
    if (job.coverPath.empty()) {
        return tags;
    }
    if (job.coverPath == job.mp3Source) {
        tags.cover = formats::ReadFormatTag(job.mp3Source, job.format, true).cover;
    } else {
        std::string unread;
        if (std::optional<std::string> bytes =
                io::ReadRegularFile(job.coverPath, kMostCoverBytes, unread)) {
            tags.cover = std::move(*bytes);
        }
    }
    return tags;
}

// The files every title gets after its pictures: the JPEG, the MP3 file and the video. A
// title with a file that failed (a full disk, say) keeps none of the files it wrote, so no
// half-written title reaches the player.
// `videoPicture` is the picture of an HD video; the standard-definition video shows the logo,
// whose bytes `logo` holds when they were made in memory, else the video reads the logo
// written.
void WriteTitleRest(const TitleJob& job, const QImage& page, const std::string& title,
                    const TitleWriting& writing, TitleFiles& files,
                    const std::vector<unsigned char>* logo, std::string* videoPicture) {
    OutputStepTimes& times = files.result.times;
    Clock::time_point step;
    const auto check = [&files](bool ok, bool wrote, const std::string& file,
                                const std::string& reason) {
        files.Check(ok, wrote, file, reason);
    };
    if (writing.wantJpg) {
        step = Clock::now();
        std::string error;
        const std::string jpg = job.base + ".jpg";
        const bool ok = page::WriteJpeg(page, jpg, std::clamp(writing.jpgQuality, 1, 100), error,
                                        io::AtomicFile::Flush::Later);
        check(ok, ok, jpg, error);
        times.jpeg += SecondsSince(step);
    }

    if (job.Converts()) {
        step = Clock::now();
        const std::string mp3 = job.base + ".mp3";
        const Mp3Result made = Mp3Encoder(writing.mp3Quality, writing.texts)
                                   .Convert(job.mp3Source, mp3, TagsWithCover(job));
        check(made.Ok(), made.Ok(), mp3, made.Ok() ? std::string() : made.Error().message);
        times.mp3 += SecondsSince(step);
    } else if (!job.mp3Source.empty()) {
        step = Clock::now();
        bool copied = false;
        std::string reason;
        const bool ok = CopyOver(job.mp3Source, job.base + ".mp3", copied, reason);
        check(ok, copied, job.base + ".mp3", reason);
        times.mp3 += SecondsSince(step);
    }
    if (writing.videoTitles && files.result.failures.empty()) {
        // The standard-definition picture is the logo's: the page in the player's colours,
        // as the television shows the .bin.
        step = Clock::now();
        const std::string mp4 = job.base + ".mp4";
        std::string error;
        std::optional<std::string> picture;
        if (videoPicture != nullptr) {
            picture = std::move(*videoPicture);
        } else if (logo != nullptr) {
            picture.emplace(logo->begin(), logo->end());
        } else {
            picture = io::ReadRegularFile(job.base + ".bin",
                                          static_cast<std::int64_t>(video::kPageBytes), error);
        }
        video::VideoOptions options = VideoOptionsFor(writing.videoSize, writing.videoAudio);
        options.title = title;
        options.artist = job.tags.artist;
        options.album = job.tags.album;
        const bool ok =
            picture && video::WriteVideo(mp4, {{std::move(*picture), job.base + ".mp3", title}},
                                         options, error);
        check(ok, ok, mp4, error);
        times.video += SecondsSince(step);
    }
    if (!files.result.failures.empty()) {
        std::error_code ignored;
        for (const std::string& file : files.written) {
            fs::remove(text::PathFromUtf8(file), ignored);
        }
    }
}

// Writes bytes as a file of the output, to be flushed with the whole run at its end.
bool WriteOutputFile(const std::string& path, const void* bytes, std::size_t size,
                     std::string& reason) {
    io::AtomicFile file(path, io::AtomicFile::Flush::Later);
    if (!file.Open() || !file.Write(bytes, size) || !file.Commit()) {
        reason = file.Error();
        return false;
    }
    return true;
}

// A title's files when the tools are the program's own: the logo converted from the page in
// memory, the BMP written straight to its place. The same files as with the tools.
TitleResult WriteTitleFilesInProcess(const TitleJob& job, const QImage& rendered,
                                     const std::string& title, const TitleWriting& writing,
                                     std::vector<unsigned char>& bmpBuffer,
                                     std::vector<unsigned char>& logo, std::string* videoPicture) {
    TitleResult result;
    result.index = job.index;
    OutputStepTimes& times = result.times;
    TitleFiles files{result, {}};
    const auto check = [&files](bool ok, const std::string& file, const std::string& reason) {
        files.Check(ok, ok, file, reason);
    };

    Clock::time_point step = Clock::now();
    const QImage page = rendered.format() == QImage::Format_RGB32
                            ? rendered
                            : rendered.convertToFormat(QImage::Format_RGB32);
    logo.resize(picturetools::kPictureSize);
    std::string reason;
    const bool picture =
        page.width() == picturetools::kWidth && page.height() == picturetools::kHeight;
    if (picture) {
        picturetools::ConvertRgb32(reinterpret_cast<const std::uint32_t*>(page.constBits()),
                                   static_cast<std::size_t>(page.bytesPerLine()), logo.data());
    } else {
        reason = "704 x 576";
    }
    const std::string bin = job.base + ".bin";
    check(picture && WriteOutputFile(bin, logo.data(), logo.size(), reason), bin, reason);
    if (writing.keepLogoSource && picture) {
        const std::string source = job.base + ".c";
        const std::string text = picturetools::LogoSource(
            logo.data(), text::Utf8FromPath(text::PathFromUtf8(job.base + ".bmp").filename()));
        check(WriteOutputFile(source, text.data(), text.size(), reason), source, reason);
    }
    times.tools += SecondsSince(step);

    if (writing.wantBmp) {
        step = Clock::now();
        const std::string bmp = job.base + ".bmp";
        std::string error;
        check(page::WriteBmp(rendered, bmp, bmpBuffer, error, io::AtomicFile::Flush::Later), bmp,
              error);
        times.bmp += SecondsSince(step);
    }
    WriteTitleRest(job, rendered, title, writing, files, picture ? &logo : nullptr, videoPicture);
    return result;
}

TitleResult WriteTitleFiles(const TitleJob& job, const QImage& page, const std::string& title,
                            const TitleWriting& writing, const std::string& workName,
                            std::vector<unsigned char>& bmpBuffer, std::string* videoPicture) {
    TitleResult result;
    result.index = job.index;
    OutputStepTimes& times = result.times;
    const std::string workDir =
        text::Utf8FromPath(text::PathFromUtf8(workName).parent_path()) + "/";

    Clock::time_point step = Clock::now();
    const std::string bmp = workName + ".bmp";
    const std::string bin = workName + ".bin";
    std::string bmpError;
    // The run flushes the output's file system once at its end; the working folder is scratch.
    const bool captured =
        page::WriteBmp(page, bmp, bmpBuffer, bmpError, io::AtomicFile::Flush::Later);
    times.bmp += SecondsSince(step);

    step = Clock::now();
    const auto nameOf = [](const std::string& path) {
        return text::Utf8FromPath(text::PathFromUtf8(path).filename());
    };
    // The logo and its source of the title before must never pass for this one's when a tool
    // fails.
    std::error_code ignored;
    fs::remove(text::PathFromUtf8(bin), ignored);
    fs::remove(text::PathFromUtf8(workDir + "e2logo.c"), ignored);
    RunTool(writing.mklogo, {nameOf(bmp)}, workDir);
    RunTool(writing.c2bin, {"e2Logo.c", nameOf(bin)}, workDir);
    times.tools += SecondsSince(step);

    // Every file of the title is checked. A title with a file that failed (a full disk, say)
    // keeps none of the files it wrote, so no half-written title reaches the player.
    TitleFiles files{result, {}};
    const auto check = [&files](bool ok, bool wrote, const std::string& file,
                                const std::string& reason) {
        files.Check(ok, wrote, file, reason);
    };
    // The logo and the BMP are not needed in the working folder once the tools have run.
    const auto move = [&](bool source, const std::string& from, const std::string& to) {
        bool moved = false;
        std::string reason = bmpError; // a title without its picture has nothing to place
        const bool ok = source && MoveOver(from, to, moved, reason);
        check(ok, moved, to, reason);
    };
    step = Clock::now();
    move(captured, bin, job.base + ".bin");
    if (writing.keepLogoSource) {
        move(captured, workDir + "e2logo.c", job.base + ".c");
    }
    if (writing.wantBmp) {
        move(captured, bmp, job.base + ".bmp");
    }
    times.bmp += SecondsSince(step);

    WriteTitleRest(job, page, title, writing, files, nullptr, videoPicture);
    return result;
}

video::Size SizeOf(output::VideoSize size) {
    switch (size) {
    case output::VideoSize::Hd720:
        return video::Size::Hd720;
    case output::VideoSize::Sd576:
        return video::Size::Sd576;
    case output::VideoSize::Hd1080:
        break;
    }
    return video::Size::Hd1080;
}

// The page of an HD video, drawn at the picture's size from the page the worker filled last.
std::string HdPicture(TitlePage& page, video::Size size) {
    const QImage& picture = page.VideoPicture(video::FrameOf(size));
    return video::PictureFromRgb32(picture.constBits(),
                                   static_cast<std::size_t>(picture.bytesPerLine()), size);
}

} // namespace

video::VideoOptions VideoOptionsFor(output::VideoSize size, output::VideoAudio audio) {
    video::VideoOptions options;
    options.size = SizeOf(size);
    options.audio =
        audio == output::VideoAudio::Aac ? video::AudioMode::Aac : video::AudioMode::CopyMp3;
    options.flush = io::AtomicFile::Flush::Later; // the run flushes the output at its end
    return options;
}

OutputWorkers::OutputWorkers(const std::vector<std::string>& workNames, TitleWriting writing,
                             std::shared_ptr<const PageSnapshot> snapshot)
    : writing_(std::move(writing))
    , snapshot_(std::move(snapshot)) {
    for (const std::string& workName : workNames) {
        threads_.emplace_back(QThread::create([this, workName] { Work(workName); }));
        threads_.back()->start();
    }
}

OutputWorkers::~OutputWorkers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (const std::unique_ptr<QThread>& thread : threads_) {
        thread->wait();
    }
}

void OutputWorkers::Submit(Job job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        ++inFlight_;
    }
    jobReady_.notify_one();
}

std::optional<OutputWorkers::Result> OutputWorkers::Take(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!resultReady_.wait_for(lock, wait, [this] { return !results_.empty(); })) {
        return std::nullopt;
    }
    Result result = std::move(results_.front());
    results_.pop_front();
    --inFlight_;
    return result;
}

int OutputWorkers::InFlight() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
}

// An album's video: the pages of its titles whose files are complete (a title whose files
// failed has none left, and the video goes on without it), with their MP3 files.
AlbumVideoResult OutputWorkers::WriteAlbumVideo(const AlbumVideoJob& job, TitlePage& page) const {
    const Clock::time_point start = Clock::now();
    video::VideoOptions options = VideoOptionsFor(writing_.videoSize, writing_.videoAudio);
    options.cancelled = [this] { return cancelled_.load(); };
    options.title = job.artist.empty() ? job.name : job.artist + " - " + job.name;
    options.artist = job.artist;
    options.album = job.name;
    std::vector<video::VideoPart> parts;
    for (const AlbumVideoJob::Title& title : job.titles) {
        std::error_code missing;
        std::string unread;
        std::optional<std::string> logo = io::ReadRegularFile(
            title.base + ".bin", static_cast<std::int64_t>(video::kPageBytes), unread);
        if (!logo || !fs::exists(text::PathFromUtf8(title.base + ".mp3"), missing)) {
            continue;
        }
        if (options.size != video::Size::Sd576) {
            page.Render(job.album, title.title);
            logo = HdPicture(page, options.size);
        }
        parts.push_back({std::move(*logo), title.base + ".mp3", title.text});
    }
    AlbumVideoResult result;
    result.album = job.album;
    std::string error;
    if (parts.empty()) {
        return result;
    }
    // The videos' folder is made for the first of them; one left empty by a failure goes.
    const fs::path folder = text::PathFromUtf8(job.target).parent_path();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    if (!video::WriteVideo(job.target, parts, options, error)) {
        result.failure = job.target + ": " + error;
        fs::remove(folder, ignored);
    }
    result.seconds = SecondsSince(start);
    return result;
}

// A worker ends only when no job is left, so every title handed on is complete.
void OutputWorkers::Work(const std::string& workName) {
    std::vector<unsigned char> bmpBuffer; // the BMP file of each title is made in it
    std::vector<unsigned char> logo;      // and the logo, when it is made here
    TitlePage page(snapshot_);            // and the page of each title is painted in it
    const video::Size videoSize = SizeOf(writing_.videoSize);
    for (;;) {
        Job next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Result done;
        if (const auto* album = std::get_if<AlbumVideoJob>(&next)) {
            done = WriteAlbumVideo(*album, page);
        } else {
            const TitleJob& job = std::get<TitleJob>(next);
            const Clock::time_point start = Clock::now();
            const QImage& picture = page.Render(job.album, job.title);
            std::optional<std::string> hd;
            if (writing_.videoTitles && videoSize != video::Size::Sd576) {
                hd = HdPicture(page, videoSize);
            }
            const double render = SecondsSince(start);
            const std::string& title = page.TitleText();
            std::string* videoPicture = hd ? &*hd : nullptr;
            TitleResult result = writing_.toolsInProcess
                                     ? WriteTitleFilesInProcess(job, picture, title, writing_,
                                                                bmpBuffer, logo, videoPicture)
                                     : WriteTitleFiles(job, picture, title, writing_, workName,
                                                       bmpBuffer, videoPicture);
            result.times.render += render;
            result.title = title;
            result.album = job.album;
            done = std::move(result);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back(std::move(done));
        }
        resultReady_.notify_all();
    }
}

} // namespace output

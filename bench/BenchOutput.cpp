// lumora-bench-output [TITLES]
// Makes a collection of TITLES titles (500 by default) from the sample collection's files,
// runs the output with BMP and JPEG on into a RAM-backed folder (/dev/shm) with 1, 2, 4, 8
// workers and one per core, and prints titles per second, the speed-up over one worker and
// the time of each step; then once onto the disk, with the bytes written per second against
// a plain flushed write of as many bytes. Then, with one worker, once with a 1080p video with the
// MP3 frames copied for every title and once with a video for every album: the video step per
// title, the cost of a title with its video against one without (in the same run, and against
// the run without videos), and how much faster than real time the albums' videos are written.

#include "core/album/CollectionLoader.h"
#include "core/album/PageView.h"
#include "core/output/OutputNaming.h"
#include "output/OutputRun.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <variant>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class QuietUi : public output::OutputQuestions, public output::OutputEvents {
public:
    std::optional<std::string> ChooseWorkFolder() override { return std::nullopt; }
    bool Confirm(const output::OutputPlan&) override { return true; }
    bool CancelRequested() override { return false; }
    void Report(const output::OutputEvent& event) override {
        if (const auto* refused = std::get_if<output::event::Refused>(&event)) {
            std::fprintf(stderr, "refused: %s\n", refused->refusal.message.c_str());
        } else if (const auto* failed = std::get_if<output::event::Failed>(&event)) {
            std::fprintf(stderr, "%s\n", failed->message.c_str());
        } else if (const auto* finished = std::get_if<output::event::Finished>(&event)) {
            total = finished->seconds;
            failures += finished->failures.size();
        }
    }

    double total = 0;
    std::size_t failures = 0;
};

// The bytes of every file below a folder.
std::uintmax_t TreeBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
        }
    }
    return bytes;
}

// What the disk takes with a plain write: `bytes` in 8 MiB blocks into one file, flushed to
// the device, in bytes per second.
double PlainWriteRate(const fs::path& folder, std::uintmax_t bytes) {
    const fs::path file = folder / "plain-write";
    const std::vector<char> block(8 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    for (std::uintmax_t written = 0; written < bytes; written += block.size()) {
        std::fwrite(block.data(), 1, block.size(), out);
    }
    std::fflush(out);
    ::fsync(::fileno(out));
    std::fclose(out);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(file);
    const std::uintmax_t blocks = (bytes + block.size() - 1) / block.size();
    return seconds > 0 ? static_cast<double>(blocks * block.size()) / seconds : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int titles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const fs::path sample = fs::path(LUMORA_SAMPLE_DIR);

    std::vector<fs::path> songs;
    for (const auto& entry : fs::recursive_directory_iterator(sample)) {
        if (entry.path().extension() == ".mp3") {
            songs.push_back(entry.path());
        }
    }
    std::sort(songs.begin(), songs.end());
    if (songs.empty()) {
        std::fputs("lumora-bench-output: the sample collection is missing\n", stderr);
        return 2;
    }

    // Albums of 20 titles, with the sample's cover in every album. The titles of an album are
    // made from one of the sample's songs, as an album's files share their sample rate and
    // channels: its video then holds their MP3 frames as they are.
    QTemporaryDir work;
    const fs::path music = fs::path(work.path().toStdString()) / "music";
    for (int i = 0; i < titles; ++i) {
        const fs::path album = music / ("Album " + std::to_string(i / 20 + 1));
        fs::create_directories(album);
        fs::copy_file(songs[static_cast<std::size_t>(i / 20) % songs.size()],
                      album / ("Title " + std::to_string(i + 1) + ".mp3"));
        if (i % 20 == 0) {
            fs::copy_file(sample / "Café Sonnenschein" / "ALBUM.JPG", album / "ALBUM.JPG");
        }
    }

    page::FilePictureLoader pictures;
    AlbumList albums = *album::LoadCollection(music.string() + "/", pictures, {});
    page::PageModel model;
    model.ClearStartTexts();
    PageContent content;
    PageView view(albums, content, {[] { return 3; }, [] { return true; }});
    view.ShowFirstPage();
    page::ApplyContent(model, content);
    content.TitlesPerPage = page::ApplyLayout(model, 1, {true, true, true});

    // The output goes into a RAM-backed folder, so that the disk does not decide, and then
    // once onto the disk beside the collection.
    const fs::path ram = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    QTemporaryDir ramDir(QString::fromStdString((ram / "lumora-bench-XXXXXX").string()));
    const fs::path disk = fs::path(work.path().toStdString());

    // One run with `jobs` workers into a folder of its own below `where`, removed afterwards;
    // its titles per second, or 0 when it failed.
    output::OutputStepTimes steps;
    double total = 0;
    std::uintmax_t written = 0;
    const auto run = [&](int jobs, output::VideoFiles video = output::VideoFiles::None,
                         const fs::path& where = fs::path(),
                         output::VideoAudio videoAudio = output::VideoAudio::CopyMp3) -> double {
        const fs::path base = where.empty() ? fs::path(ramDir.path().toStdString()) : where;
        const fs::path out = base / ("out-" + std::to_string(jobs));
        fs::create_directories(out);
        output::OutputOptions options;
        options.outputRoot = out.string() + "/";
        options.programDir = QCoreApplication::applicationDirPath().toStdString();
        options.jobs = jobs;
        options.video = video;
        options.videoSize = output::VideoSize::Hd1080;
        options.videoAudio = videoAudio;
        QuietUi ui;
        output::OutputRun output(albums, view, content, model,
                                 [&model, &content] { page::ApplyContent(model, content); });
        const bool done = output.Run(options, ui, ui) == output::OutputRun::Result::Done;
        written = TreeBytes(out);
        fs::remove_all(out);
        if (!done || ui.failures != 0) {
            std::fputs("lumora-bench-output: the run failed\n", stderr);
            return 0;
        }
        steps = output.StepTimes();
        total = ui.total;
        return titles / ui.total;
    };

    const int cores = QThread::idealThreadCount();
    std::vector<int> counts{1, 2, 4, 8};
    if (std::find(counts.begin(), counts.end(), cores) == counts.end()) {
        counts.push_back(cores);
    }
    std::sort(counts.begin(), counts.end());
    std::printf("titles:              %d (BMP and JPEG on), output in %s, %d cores\n", titles,
                ram.c_str(), cores);
    double one = 0;
    output::OutputStepTimes oneSteps;
    double oneTotal = 0;
    for (const int jobs : counts) {
        const double rate = run(jobs);
        if (rate == 0) {
            return 1;
        }
        if (jobs == 1) {
            one = rate;
            oneSteps = steps;
            oneTotal = total;
        }
        const double goal = 0.7 * std::min(jobs, 8);
        std::printf("%2d worker%s %8.1f titles/s, speed-up %5.2f x (goal >= %.1f%s)\n", jobs,
                    jobs == 1 ? ": " : "s:", rate, rate / one, goal,
                    jobs > cores ? ", more workers than cores" : "");
    }
    const auto perTitle = [titles](double seconds) { return seconds * 1000.0 / titles; };
    std::printf("per title, 1 worker: render %.2f ms, BMP %.2f, tools %.2f, JPEG %.2f, MP3 %.2f\n",
                perTitle(oneSteps.render), perTitle(oneSteps.bmp), perTitle(oneSteps.tools),
                perTitle(oneSteps.jpeg), perTitle(oneSteps.mp3));
    const double sum =
        oneSteps.render + oneSteps.bmp + oneSteps.tools + oneSteps.jpeg + oneSteps.mp3;
    std::printf("1 worker, whole run / sum of steps: %.2f (goal <= 1.5)\n", oneTotal / sum);

    // On the disk: the bytes the run writes per second against a plain flushed write of as
    // many bytes.
    const double onDisk = run(cores, output::VideoFiles::None, disk);
    if (onDisk == 0) {
        return 1;
    }
    const double outputRate = static_cast<double>(written) / total;
    const double diskRate = PlainWriteRate(disk, written);
    std::printf("on the disk, %d workers: %.1f titles/s, %.0f MB/s written; a plain flushed "
                "write of %.0f MB: %.0f MB/s (%.2f x the output's; goal <= 1.2 when the disk "
                "is the bound)\n",
                cores, onDisk, outputRate / 1e6, static_cast<double>(written) / 1e6, diskRate / 1e6,
                outputRate > 0 ? diskRate / outputRate : 0.0);

    // The videos, with one worker, their MP3 frames copied.
    const double withVideo = run(1, output::VideoFiles::Titles);
    if (withVideo == 0) {
        return 1;
    }
    const output::OutputStepTimes videoSteps = steps;
    const double videoTotal = total;
    const double albumVideo = run(1, output::VideoFiles::Albums);
    if (albumVideo == 0) {
        return 1;
    }
    // The collection's playing time, from the times the pages show ("( mm:ss )").
    double playing = 0;
    for (const auto& album : albums.Tracks) {
        for (const TrackRecord& record : album) {
            int minutes = 0;
            int seconds = 0;
            if (std::sscanf(record.TimeText.c_str(), "( %d:%d )", &minutes, &seconds) == 2) {
                playing += minutes * 60 + seconds;
            }
        }
    }
    // Both from the same run, which the machine's ups and downs between runs do not move: the
    // video's own step and the HD picture the render step drew for it (the render step beyond
    // the run without videos).
    const double hdPage = std::max(0.0, videoSteps.render - oneSteps.render);
    const double titleCost = videoTotal / (videoTotal - videoSteps.video - hdPage);
    std::printf("1080p video with the MP3 copied, per title, 1 worker: the HD page %.2f ms, the "
                "video %.2f ms; a title with its video costs %.2f x one without in the same run "
                "(goal <= 2: %s)\n",
                perTitle(hdPage), perTitle(videoSteps.video), titleCost,
                titleCost <= 2 ? "met" : "missed");
    // Against the run without videos above: the video's share of every other step counts too.
    const double runCost = videoTotal / oneTotal;
    std::printf("the run with title videos, 1 worker: %.2f x the run without (goal <= 2: %s)\n",
                runCost, runCost <= 2 ? "met" : "missed");
    std::printf("album videos, 1 worker: %.2f s for %.0f s of music: %.0f x real time "
                "(goal >= 50)\n",
                steps.video, playing, steps.video > 0 ? playing / steps.video : 0.0);
    return 0;
}

// lumora-bench-output [TITLES]
// Makes a collection of TITLES titles (500 by default) from the sample collection's files,
// runs the output into a temporary folder with BMP and JPEG on, once with one worker and once
// with one worker for each core, and prints titles per second of both, their ratio and the
// time of each step. Then, with one worker, once with a video for every title and once with a
// video for every album: the video step per title, the cost of a title with its video against
// one without, and how much faster than real time the albums' videos are written.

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
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class QuietUi : public output::OutputUi {
public:
    std::optional<std::string> ChooseWorkFolder() override { return std::nullopt; }
    void ToolsMissing() override { std::fputs("the tools were not found\n", stderr); }
    bool Confirm(const output::OutputOptions&, const output::StaleOutput&) override { return true; }
    void Trashed(int, const std::string&) override {}
    void Started(int) override {}
    void AlbumStarted(int, int, const std::string&) override {}
    bool CancelRequested() override { return false; }
    void TitleDone(int, double, double) override {}
    void Cancelled(int, const std::string&) override {}
    void Failed(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    void CopyFailures(const std::vector<std::string>& files) override { failures += files.size(); }
    void Finished(double seconds, int, int) override { total = seconds; }

    double total = 0;
    std::size_t failures = 0;
};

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

    // One run with `jobs` workers into a folder of its own, removed afterwards; its titles per
    // second, or 0 when it failed.
    output::OutputStepTimes steps;
    double total = 0;
    const auto run = [&](int jobs, output::VideoFiles video = output::VideoFiles::None) -> double {
        const fs::path out = fs::path(work.path().toStdString()) / ("out-" + std::to_string(jobs));
        fs::create_directories(out);
        output::OutputOptions options;
        options.outputRoot = out.string() + "/";
        options.programDir = QCoreApplication::applicationDirPath().toStdString();
        options.jobs = jobs;
        options.video = video;
        QuietUi ui;
        output::OutputRun output(albums, view, content, model,
                               [&model, &content] { page::ApplyContent(model, content); });
        const bool done = output.Run(options, ui) == output::OutputRun::Result::Done;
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
    const double one = run(1);
    if (one == 0) {
        return 1;
    }
    const output::OutputStepTimes oneSteps = steps;
    const double oneTotal = total;
    const double all = run(cores);
    if (all == 0) {
        return 1;
    }
    const double sum =
        oneSteps.render + oneSteps.bmp + oneSteps.tools + oneSteps.jpeg + oneSteps.mp3;
    const auto perTitle = [titles](double seconds) { return seconds * 1000.0 / titles; };
    std::printf("titles:              %d (BMP and JPEG on)\n", titles);
    std::printf("titles per second:   %.1f with 1 worker, %.1f with %d workers (one per core)\n",
                one, all, cores);
    std::printf("speed-up:            %.2f x (goal >= 1.7 on 2 cores)\n", all / one);
    std::printf("per title, 1 worker: render %.2f ms, BMP %.2f, tools %.2f, JPEG %.2f, MP3 %.2f\n",
                perTitle(oneSteps.render), perTitle(oneSteps.bmp), perTitle(oneSteps.tools),
                perTitle(oneSteps.jpeg), perTitle(oneSteps.mp3));
    std::printf("1 worker, whole run / sum of steps: %.2f (goal <= 1.5); the output's flush at "
                "the end %.2f ms per title\n",
                oneTotal / sum, perTitle(oneSteps.flush));
    const double ownSteps = oneSteps.render + oneSteps.bmp + oneSteps.jpeg + oneSteps.mp3;
    std::printf("1 worker, a title / its render, BMP, JPEG and MP3 steps: %.2f (goal <= 1.5), "
                "%.2f without the output's flush at the end\n",
                oneTotal / ownSteps, (oneTotal - oneSteps.flush) / ownSteps);

    // The videos, with one worker.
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
    // Both from the same run, which the machine's ups and downs between runs do not move.
    std::printf("video per title, 1 worker: %.2f ms; a title with its video costs %.2f x one "
                "without (goal <= 2)\n",
                perTitle(videoSteps.video), videoTotal / (videoTotal - videoSteps.video));
    std::printf("album videos, 1 worker: %.2f s for %.0f s of music: %.0f x real time "
                "(goal >= 50)\n",
                steps.video, playing, steps.video > 0 ? playing / steps.video : 0.0);
    return 0;
}

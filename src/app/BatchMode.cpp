#include "app/BatchMode.h"

#include "core/album/CollectionLoader.h"
#include "core/album/PageView.h"
#include "core/app/SettingsFile.h"
#include "core/colours/ElementColours.h"
#include "core/i18n/LanguageFile.h"
#include "page/OutputRun.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace batch {
namespace {

constexpr const char* kUsage =
    "Usage: lumora FOLDER --output DIR [--layout 1-4] [--naming nr|nr-name] [--no-bmp]\n"
    "              [--no-jpg] [--jpg-quality Q] [--in-place] [--clean] [--settings FILE]\n"
    "              [--jobs N]\n"
    "Loads the albums of FOLDER and writes the output for the player without a window.\n"
    "--jobs N writes N titles at the same time (default: one for each processor core).\n"
    "--clean moves what an earlier output left in DIR, and this run does not write, to the\n"
    "trash; without it such a folder is refused.\n";

void Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

struct BatchOptions {
    QString folder;
    QString output;
    QString settings;
    std::optional<int> layout;
    std::optional<output::Naming> naming;
    std::optional<int> jpgQuality;
    int jobs = 0; // one for each core
    bool noBmp = false;
    bool noJpg = false;
    bool inPlace = false;
    bool clean = false;
};

// The options, or an error message.
std::optional<BatchOptions> Parse(const QStringList& arguments, std::string& error) {
    BatchOptions options;
    const auto value = [&](qsizetype& i, const QString& name) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            error = name.toStdString() + " needs a value";
            return std::nullopt;
        }
        return arguments[++i];
    };
    const auto number = [&](const QString& text, const QString& name, int low,
                            int high) -> std::optional<int> {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < low || n > high) {
            error = name.toStdString() + " must be a number from " + std::to_string(low) + " to " +
                    std::to_string(high);
            return std::nullopt;
        }
        return n;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        std::optional<QString> text;
        if (arg == QStringLiteral("--output")) {
            if (!(text = value(i, arg))) {
                return std::nullopt;
            }
            options.output = *text;
        } else if (arg == QStringLiteral("--settings")) {
            if (!(text = value(i, arg))) {
                return std::nullopt;
            }
            options.settings = *text;
        } else if (arg == QStringLiteral("--layout")) {
            if (!(text = value(i, arg)) || !(options.layout = number(*text, arg, 1, 4))) {
                return std::nullopt;
            }
        } else if (arg == QStringLiteral("--jpg-quality")) {
            if (!(text = value(i, arg)) || !(options.jpgQuality = number(*text, arg, 1, 100))) {
                return std::nullopt;
            }
        } else if (arg == QStringLiteral("--jobs")) {
            if (!(text = value(i, arg))) {
                return std::nullopt;
            }
            bool ok = false;
            options.jobs = text->toInt(&ok);
            if (!ok || options.jobs < 1) {
                error = "--jobs must be a positive whole number";
                return std::nullopt;
            }
        } else if (arg == QStringLiteral("--naming")) {
            if (!(text = value(i, arg))) {
                return std::nullopt;
            }
            if (*text == QStringLiteral("nr")) {
                options.naming = output::Naming::Number;
            } else if (*text == QStringLiteral("nr-name")) {
                options.naming = output::Naming::NumberName;
            } else {
                error = "--naming must be nr or nr-name";
                return std::nullopt;
            }
        } else if (arg == QStringLiteral("--no-bmp")) {
            options.noBmp = true;
        } else if (arg == QStringLiteral("--no-jpg")) {
            options.noJpg = true;
        } else if (arg == QStringLiteral("--in-place")) {
            options.inPlace = true;
        } else if (arg == QStringLiteral("--clean")) {
            options.clean = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            error = "unknown option " + arg.toStdString();
            return std::nullopt;
        } else if (options.folder.isEmpty()) {
            options.folder = arg;
        } else {
            error = "more than one folder given";
            return std::nullopt;
        }
    }
    if (options.folder.isEmpty()) {
        error = "no folder given";
        return std::nullopt;
    }
    if (options.output.isEmpty() && !options.inPlace) {
        error = "--output DIR is needed (or --in-place)";
        return std::nullopt;
    }
    return options;
}

QString FolderPath(const QString& folder) {
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Answers the run on the console: no questions, one line per album, a summary at the end.
// An earlier output in the folder is moved to the trash only when the command line says so.
class ConsoleUi : public page::OutputUi {
public:
    explicit ConsoleUi(bool clean)
        : clean_(clean) {}

    std::optional<std::string> ChooseWorkFolder() override {
        Say("lumora: the temporary folder cannot hold a working folder");
        return std::nullopt;
    }
    void ToolsMissing() override {
        Say("lumora: the tools mklogo and c2bin were not found beside the program or on PATH");
    }
    bool Confirm(const page::OutputOptions& options, int staleEntries) override {
        if (staleEntries > 0 && !clean_) {
            Say("lumora: the output folder " + options.outputRoot + " holds " +
                std::to_string(staleEntries) +
                " files and folders of an earlier output that this run would not replace; "
                "--clean moves them to the trash");
            return false;
        }
        if (staleEntries > 0) {
            Say("Moving " + std::to_string(staleEntries) + " entries of an earlier output in " +
                options.outputRoot + " to the trash");
        }
        Say("Output to " + options.outputRoot + (options.inPlace ? " (in place)" : "") + ", BMP " +
            (options.wantBmp ? "yes" : "no") + ", JPEG " +
            (options.wantJpg ? "yes, quality " + std::to_string(options.jpgQuality) : "no") +
            ", files named by " +
            (options.naming == output::Naming::Number ? "number" : "number and name"));
        return true;
    }
    void Started(int titles) override { titles_ = titles; }
    void AlbumStarted(int album, int albums, const std::string& outputDir) override {
        Say("Album " + std::to_string(album + 1) + " of " + std::to_string(albums) + ": " +
            outputDir);
    }
    bool CancelRequested() override { return false; }
    void TitleDone(int, double, double) override {}
    void Cancelled() override { Say("lumora: the output was cancelled"); }
    void Failed(const std::string& message) override { Say("lumora: " + message); }
    void CopyFailures(const std::vector<std::string>& files) override {
        failures_ = files.size();
        Say("lumora: " + std::to_string(files.size()) +
            " files could not be written; the other files of their titles were removed:");
        for (const std::string& file : files) {
            Say("  " + file);
        }
    }
    void Finished(double seconds) override {
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", seconds);
        Say("Wrote " + std::to_string(titles_) + " titles in " + time + " s");
    }

    std::size_t Failures() const { return failures_; }

private:
    bool clean_;
    int titles_ = 0;
    std::size_t failures_ = 0;
};

} // namespace

bool IsBatchCommandLine(const QStringList& arguments) {
    for (const QString& arg : arguments) {
        if (arg.startsWith(QStringLiteral("--"))) {
            return true;
        }
    }
    return false;
}

int Run(const QStringList& arguments) {
    std::string error;
    const std::optional<BatchOptions> parsed = Parse(arguments, error);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parsed) {
        Say("lumora: " + error);
        std::fputs(kUsage, stderr);
        return 2;
    }
    const BatchOptions& options = *parsed;
    const QString programDir = QCoreApplication::applicationDirPath();
    const SettingsFile settings(
        options.settings.isEmpty()
            ? SettingsFile::DefaultPath(QCoreApplication::applicationFilePath().toStdString())
            : options.settings.toStdString());

    // The collection.
    const std::string folder = FolderPath(options.folder).toStdString();
    page::FilePictureLoader pictures;
    album::LoadCallbacks callbacks;
    callbacks.pictureError = [](const std::string& message) { Say("lumora: " + message); };
    // A folder that could not be read may hold an album: the run goes on without it but
    // does not count as a success.
    bool unreadFolders = false;
    callbacks.folderError = [&unreadFolders](const std::string& message) {
        Say("lumora: " + message);
        unreadFolders = true;
    };
    std::optional<AlbumList> loaded = album::LoadCollection(folder, pictures, callbacks);
    if (!loaded) {
        Say("lumora: no MP3 album in " + folder);
        return 1;
    }
    AlbumList albums = std::move(*loaded);

    // The page as the window would show it with these settings.
    page::PageModel model;
    page::ApplyPageSettings(model, settings);
    // The scheme last used in the window paints the page, as it does when the window starts.
    const std::vector<std::string> schemes =
        colours::FindColourSchemes(settings.ReadText(Setting::ColorPath));
    const int scheme = colours::SchemeIndex(schemes, settings.ReadText(Setting::LastScheme));
    if (scheme >= 0) {
        const colours::SchemeColours colours =
            colours::ReadScheme(schemes[static_cast<std::size_t>(scheme)]);
        page::ApplySchemeColours(model, colours.colours);
        if (!colours.error.empty()) {
            Say("lumora: " + colours.error);
        }
    }
    model.ClearStartTexts();
    const i18n::LanguageFile language((programDir + QStringLiteral("/language.cfg")).toStdString());
    const std::string languageName = settings.ReadText(Setting::Language);
    if (language.Exists() && languageName != i18n::kNoLanguage) {
        for (int n = 1; n <= 5; ++n) {
            model.MP3InfoF(n).text =
                QString::fromStdString(language.Lookup(languageName, "I" + std::to_string(n)));
        }
    }
    int layout = options.layout.value_or(settings.ReadInteger(Setting::Layout));
    if (layout < 1 || layout > 4) {
        layout = 1;
    }
    PageContent content;
    PageView view(albums, content,
                  {[&settings] { return settings.ReadInteger(Setting::NoWidth); },
                   [&settings] { return settings.ReadInteger(Setting::SongTitle) == 1; }});
    view.ShowFirstPage(); // the row numbers give the layout its column widths
    page::ApplyContent(model, content);
    content.TitlesPerPage = page::ApplyLayout(model, layout,
                                              {settings.ReadBool(Setting::ShowNumber),
                                               settings.ReadBool(Setting::ShowTime),
                                               layout < 4 && settings.ReadBool(Setting::MP3Info)});

    // The run.
    page::OutputOptions run;
    run.inPlace = options.inPlace;
    run.outputRoot =
        options.inPlace ? page::CollectionRoot(albums) : FolderPath(options.output).toStdString();
    run.wantBmp = !options.noBmp && settings.ReadBool(Setting::WantBMP);
    run.wantJpg = !options.noJpg && settings.ReadBool(Setting::WantJPG);
    run.jpgQuality = options.jpgQuality.value_or(settings.ReadInteger(Setting::JPGQuality));
    run.naming = options.naming.value_or(settings.ReadInteger(Setting::SaveName) == 1
                                             ? output::Naming::Number
                                             : output::Naming::NumberName);
    run.programDir = programDir.toStdString();
    run.searchPath = qEnvironmentVariable("PATH").toStdString();
    run.jobs = options.jobs;

    ConsoleUi ui(options.clean);
    page::OutputRun output(albums, view, content, model,
                           [&model, &content] { page::ApplyContent(model, content); });
    const page::OutputRun::Result result = output.Run(run, ui);
    return result == page::OutputRun::Result::Done && ui.Failures() == 0 && !unreadFolders ? 0 : 1;
}

} // namespace batch

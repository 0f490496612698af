#include "app/BatchMode.h"

#include "core/album/CollectionRules.h"
#include "core/album/PageContent.h"
#include "core/app/CommandLine.h"
#include "core/app/ProgramFolders.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"
#include "core/i18n/Texts.h"
#include "core/io/RegularFile.h"
#include "core/text/Utf8Path.h"
#include "output/OutputRun.h"
#include "page/PageFill.h"
#include "page/PageModel.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace batch {
namespace {

// Starts every message about an error, so that a line in a mixed log shows which program wrote it.
constexpr const char* kProgram = "lumora";

// Shared by PrintHelp and UsageError; it ends in a line break, which UsageError relies on to put
// its hint on a line of its own.
constexpr const char* kUsage = "Usage: lumora [FOLDER [/A]]\n"
                               "       lumora FOLDER --output DIR [OPTION]...\n"
                               "       lumora FOLDER --in-place [OPTION]...\n"
                               "       lumora -h | --help\n"
                               "       lumora --version\n";

// Standard error carries the messages, so standard output stays free for the help, the version or
// a progress line.
void Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// ConsoleUi asks this once for each stream to choose where a line may be redrawn with carriage
// returns, which would only clutter a log.
bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

struct BatchOptions {
    QString folder;
    QString output;
    QString settings;
    std::optional<int> layout;
    std::optional<output::Naming> naming;
    std::optional<album::CollectionRules> rules;
    std::optional<int> jpgQuality;
    int jobs = 0; // one for each core
    bool noBmp = false;
    bool noJpg = false;
    bool inPlace = false;
    bool clean = false;
    std::optional<output::VideoFiles> video;
    std::optional<output::VideoSize> videoSize;
    std::optional<output::VideoAudio> videoAudio;
    bool keepLogoSource = false;
    std::optional<bool> playlists;
    // When the folder came right after an option whose value may be left out, what that
    // option would say of it as its value: a mistyped value reads as the folder.
    std::string folderAsValue;
};

// The videos of a run as its summary line names them: none, or their form, picture and audio.
std::string VideoSummary(const output::OutputOptions& options) {
    if (options.video == output::VideoFiles::None) {
        return "no";
    }
    return std::string(options.video == output::VideoFiles::Titles ? "one per title"
                                                                   : "one per album") +
           (options.videoSize == output::VideoSize::Sd576   ? ", 704 x 576"
            : options.videoSize == output::VideoSize::Hd720 ? ", 1280 x 720"
                                                            : ", 1920 x 1080") +
           (options.videoAudio == output::VideoAudio::Aac ? ", AAC audio"
                                                          : ", MP3 audio as in the files");
}

// "--video takes title or album, not films": a wrong value names its option and the values
// it takes.
std::string WrongValue(const char* name, const char* values, const QString& value) {
    return std::string(name) + " takes " + values + ", not " +
           (value.isEmpty() ? std::string("an empty value") : value.toStdString());
}

// "1 title", "2 titles".
std::string Count(int n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// A number from low to high, or an error message.
std::string ReadNumber(const QString& text, const char* name, int low, int high,
                       std::optional<int>& number) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high) {
        const std::string values =
            "a number from " + std::to_string(low) + " to " + std::to_string(high);
        return WrongValue(name, values.c_str(), text);
    }
    number = n;
    return {};
}

// One option of the batch mode: its name, the name of its value (none for a switch), its
// lines in the help (what it does and its default), and how it is stored. Adding an option
// is adding a row.
struct Option {
    // Written with its dashes, since FindOption compares it with the argument as typed, up to an
    // equals sign.
    const char* name;
    // Null makes the option a switch, for which Parse refuses a value after "=". Otherwise the
    // text stands in the help and in the message about a missing value.
    const char* value;
    // Line breaks in it separate the lines that PrintOptionHelp sets below each other in the text
    // column.
    const char* help;
    // Stores the option's value; an error message when the value is wrong.
    std::string (*apply)(BatchOptions& options, const QString& value);
    // The value may be left out; then only a next argument among `choices` is taken for it.
    const char* const* choices = nullptr;
};

// The null at the end is what stops the loop in Parse, so a new choice goes before it.
const char* const kVideoChoices[] = {"title", "album", nullptr};

const Option kOptions[] = {
    {"--output", "DIR", "write the output into DIR, which is made when missing",
     [](BatchOptions& o, const QString& v) {
         o.output = v;
         return std::string();
     }},
    {"--in-place", nullptr,
     "write the output beside the MP3 files, which move into\n"
     "numbered album folders (instead of --output)",
     [](BatchOptions& o, const QString&) {
         o.inPlace = true;
         return std::string();
     }},
    {"--layout", "N", "page layout 1 to 4 (default: the setting Layout, 1)",
     [](BatchOptions& o, const QString& v) { return ReadNumber(v, "--layout", 1, 4, o.layout); }},
    {"--naming", "nr|nr-name",
     "name the files by number, or by number and name\n"
     "(default: the setting SaveName, nr)",
     [](BatchOptions& o, const QString& v) {
         if (v == QStringLiteral("nr")) {
             o.naming = output::Naming::Number;
         } else if (v == QStringLiteral("nr-name")) {
             o.naming = output::Naming::NumberName;
         } else {
             return WrongValue("--naming", "nr or nr-name", v);
         }
         return std::string();
     }},
    {"--rules", "today|classic",
     "read the collection as today's files (ID3v2 tags, covers beside and inside\n"
     "the files, albums at every folder level) or the classic way (ID3v1 tags,\n"
     "the classic picture names, one folder level)\n"
     "(default: the setting CollectionRules, 2: today)",
     [](BatchOptions& o, const QString& v) {
         if (v == QStringLiteral("today")) {
             o.rules = album::CollectionRules::Today;
         } else if (v == QStringLiteral("classic") || v == QStringLiteral("specified")) {
             // "specified" is the reading's older name, still taken from scripts.
             o.rules = album::CollectionRules::Classic;
         } else {
             return WrongValue("--rules", "today or classic", v);
         }
         return std::string();
     }},
    {"--no-bmp", nullptr, "write no BMP pictures\n(default: the setting WantBMP, 1: write them)",
     [](BatchOptions& o, const QString&) {
         o.noBmp = true;
         return std::string();
     }},
    {"--no-jpg", nullptr, "write no JPEG pictures\n(default: the setting WantJPG, 1: write them)",
     [](BatchOptions& o, const QString&) {
         o.noJpg = true;
         return std::string();
     }},
    {"--jpg-quality", "Q", "JPEG quality 1 to 100\n(default: the setting JPGQuality, 75)",
     [](BatchOptions& o, const QString& v) {
         return ReadNumber(v, "--jpg-quality", 1, 100, o.jpgQuality);
     }},
    {"--video", "[title|album]",
     "write a video (H.264 with the title's audio in MP4) for every title,\n"
     "or one for every album with a chapter for each title,\n"
     "as Video/NNNN Artist - Album.mp4 at the top of the output\n"
     "(default: the settings WantVideo and VideoPerAlbum, 0: none)",
     [](BatchOptions& o, const QString& v) {
         if (v.isEmpty() || v == QStringLiteral("title")) {
             o.video = output::VideoFiles::Titles;
         } else if (v == QStringLiteral("album")) {
             o.video = output::VideoFiles::Albums;
         } else {
             return WrongValue("--video", "title or album", v);
         }
         return std::string();
     },
     kVideoChoices},
    {"--video-size", "1080|720|576",
     "the videos' picture: 1920 x 1080, 1280 x 720, or\n"
     "704 x 576 for standard-definition players\n"
     "(default: the setting VideoSize, 1080)",
     [](BatchOptions& o, const QString& v) {
         if (v == QStringLiteral("1080")) {
             o.videoSize = output::VideoSize::Hd1080;
         } else if (v == QStringLiteral("720")) {
             o.videoSize = output::VideoSize::Hd720;
         } else if (v == QStringLiteral("576")) {
             o.videoSize = output::VideoSize::Sd576;
         } else {
             return WrongValue("--video-size", "1080, 720 or 576", v);
         }
         return std::string();
     }},
    {"--video-audio", "aac|mp3",
     "the videos' audio converted to AAC, or the MP3 frames\n"
     "as they are (default: the setting VideoAudio, aac)",
     [](BatchOptions& o, const QString& v) {
         if (v == QStringLiteral("aac")) {
             o.videoAudio = output::VideoAudio::Aac;
         } else if (v == QStringLiteral("mp3")) {
             o.videoAudio = output::VideoAudio::CopyMp3;
         } else {
             return WrongValue("--video-audio", "aac or mp3", v);
         }
         return std::string();
     }},
    {"--video-aac", nullptr, "the same as --video-audio aac",
     [](BatchOptions& o, const QString&) {
         o.videoAudio = output::VideoAudio::Aac;
         return std::string();
     }},
    {"--keep-logo-source", nullptr,
     "keep each title's logo also as the C source of the\n"
     "picture tool, NNNN.c beside its files\n"
     "(default: the setting KeepLogoSource, 0)",
     [](BatchOptions& o, const QString&) {
         o.keepLogoSource = true;
         return std::string();
     }},
    {"--playlists", nullptr,
     "write an .m3u8 playlist for each album, \"00 Artist -\n"
     "Album.m3u8\" in its folder, and Lumora.m3u8 for the\n"
     "whole output at its top (default: the setting Playlists;\n"
     "without it, on for today's files, off for classic)",
     [](BatchOptions& o, const QString&) {
         o.playlists = true;
         return std::string();
     }},
    {"--no-playlists", nullptr, "write no playlists",
     [](BatchOptions& o, const QString&) {
         o.playlists = false;
         return std::string();
     }},
    {"--jobs", "N", "write N titles at the same time\n(default: one for each processor core)",
     [](BatchOptions& o, const QString& v) {
         bool ok = false;
         o.jobs = v.toInt(&ok);
         return ok && o.jobs >= 1 ? std::string()
                                  : WrongValue("--jobs", "a positive whole number", v);
     }},
    {"--clean", nullptr,
     "move what an earlier output left in DIR, and this run\n"
     "does not write, to the trash (default: refuse such a\n"
     "folder)",
     [](BatchOptions& o, const QString&) {
         o.clean = true;
         return std::string();
     }},
    {"--settings", "FILE",
     "read the settings from FILE, which must exist\n"
     "(default: lumora.ini beside the program when that\n"
     "folder is writable, else\n"
     "$XDG_CONFIG_HOME/lumora/lumora.ini)",
     [](BatchOptions& o, const QString& v) {
         o.settings = v;
         return std::string();
     }},
};

// Only a whole name matches, so "--out" is unknown rather than short for "--output". The pointer
// leads into the static table and stays valid for the whole run; null means there is no such
// option.
const Option* FindOption(const QString& name) {
    for (const Option& option : kOptions) {
        if (name == QLatin1String(option.name)) {
            return &option;
        }
    }
    return nullptr;
}

// A single "-" is not an option but counts as a folder name. ModeOf and Parse both use this test,
// so they agree on which arguments look like options.
bool IsOption(const QString& arg) {
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

// The options, or an error message. A value follows its option as the next argument or
// after "="; "--" ends the options.
std::optional<BatchOptions> Parse(const QStringList& arguments, std::string& error) {
    BatchOptions options;
    bool optionsEnded = false;
    // The option just read when it could have taken the next argument as its value but did not.
    const Option* valueLeftOut = nullptr;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const Option* before = std::exchange(valueLeftOut, nullptr);
        const QString& arg = arguments[i];
        if (!optionsEnded && arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(arg)) {
            const qsizetype equals =
                arg.startsWith(QStringLiteral("--")) ? arg.indexOf(QLatin1Char('=')) : -1;
            const QString name = equals < 0 ? arg : arg.left(equals);
            const Option* option = FindOption(name);
            if (option == nullptr) {
                error = "unknown option " + name.toStdString();
                return std::nullopt;
            }
            QString value;
            if (option->value == nullptr && equals >= 0) {
                error = name.toStdString() + " takes no value";
                return std::nullopt;
            }
            if (option->value != nullptr && equals >= 0) {
                value = arg.mid(equals + 1);
            } else if (option->choices != nullptr) {
                for (const char* const* choice = option->choices; *choice != nullptr; ++choice) {
                    if (i + 1 < arguments.size() && arguments[i + 1] == QLatin1String(*choice)) {
                        value = arguments[++i];
                        break;
                    }
                }
            } else if (option->value != nullptr) {
                if (i + 1 >= arguments.size()) {
                    error = name.toStdString() + " needs a value (" + option->value + ")";
                    return std::nullopt;
                }
                value = arguments[++i];
            }
            error = option->apply(options, value);
            if (!error.empty()) {
                return std::nullopt;
            }
            if (option->choices != nullptr && value.isEmpty() && equals < 0) {
                valueLeftOut = option;
            }
        } else if (options.folder.isEmpty()) {
            options.folder = arg;
            if (before != nullptr) {
                BatchOptions ignored;
                options.folderAsValue = before->apply(ignored, arg);
            }
        } else if (before != nullptr) {
            // "lumora Music --video tiltle": a wrong value, not a second folder.
            BatchOptions ignored;
            error = before->apply(ignored, arg);
            return std::nullopt;
        } else if (!options.folderAsValue.empty()) {
            error = options.folderAsValue;
            return std::nullopt;
        } else {
            error = "more than one folder given (" + options.folder.toStdString() + ", " +
                    arg.toStdString() + ")";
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

// A help line: the option and its value in a column of their own, then the first line of
// its text, the other lines below it.
void PrintOptionHelp(std::FILE* out, const std::string& option, const std::string& help) {
    constexpr std::size_t kColumn = 24;
    std::string line = "  " + option;
    // At least two spaces part the option from its text. "  --output DIR" is 14 characters long
    // and is filled up to 24, while "  --rules today|specified" has 25 and grows to 27, so its
    // first help line starts three columns further right than the lines below it.
    line.resize(std::max(kColumn, line.size() + 2), ' ');
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = help.find('\n', start);
        line += help.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::fprintf(out, "%s\n", line.c_str());
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
        // The next line starts from blanks alone, which puts its text at the column without
        // repeating the option.
        line.assign(kColumn, ' ');
    }
}

// The usage and the reason a command line is wrong, on standard error.
int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%sTry 'lumora --help' for more information.\n", kProgram,
                 error.c_str(), kUsage);
    // The exit status for a wrong command line, as the help lists it; other failures of a run give
    // 1.
    return 2;
}

// A file named on the command line that cannot be read: the system's reason, empty when it
// can be.
std::string UnreadableFile(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    std::error_code error;
    // A folder is told apart first to get the system's own words for it. A path that does not
    // exist gives false here without throwing, and the attempt to open it below then supplies the
    // reason.
    if (std::filesystem::is_directory(local.constData(), error)) {
        return std::strerror(EISDIR);
    }
    std::string reason;
    const int fd = io::OpenRegularFile(local.toStdString(), reason);
    if (fd < 0) {
        return reason;
    }
    ::close(fd);
    return {};
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string Clock(double seconds) {
    // Rounded before it is split, so 59.6 seconds become 60 and show as "1:00", not "0:60". A
    // negative time counts as 0. 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds:
    // "1:02:05".
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// Answers the run on the console: no questions, and a summary at the end. Progress is one
// line redrawn in place on a terminal (standard error, or else standard output), and a line
// per album on standard error when that is a log. An earlier output in the folder is moved
// to the trash only when the command line says so.
class ConsoleUi : public output::OutputQuestions, public output::OutputEvents {
public:
    // skippedFiles: the files the load named or counted and did not read, for the summary.
    ConsoleUi(bool clean, int skippedFiles)
        : clean_(clean)
        , live_(IsTerminal(stderr)   ? stderr
                : IsTerminal(stdout) ? stdout
                                     : nullptr)
        , skippedFiles_(skippedFiles) {}
    ~ConsoleUi() override {
        if (lineWidth_ > 0) {
            std::fputc('\n', live_); // a run that stopped leaves its last progress line
        }
    }
    ConsoleUi(const ConsoleUi&) = delete;
    ConsoleUi& operator=(const ConsoleUi&) = delete;

    std::optional<std::string> ChooseWorkFolder() override {
        Tell(std::string(kProgram) + ": the temporary folder cannot hold a working folder");
        return std::nullopt;
    }
    bool Confirm(const output::OutputPlan& plan) override {
        const output::OutputOptions& options = plan.options;
        const output::StaleOutput& stale = plan.stale;
        // Leftovers of killed writes were removed whether or not the run goes on.
        for (const std::string& leftover : stale.leftovers) {
            Tell(std::string(kProgram) + ": " + leftover);
        }
        const std::size_t staleEntries = stale.entries.size();
        if (staleEntries > 0 && !clean_) {
            Tell(std::string(kProgram) + ": the output folder " + options.outputRoot + " holds " +
                 std::to_string(staleEntries) +
                 " files and folders of an earlier output that this run would not replace; "
                 "--clean " +
                 (plan.removable ? "deletes them (on a removable medium the trash frees no space)"
                                 : "moves them to the trash"));
            return false;
        }
        if (staleEntries > 0 && plan.removable) {
            Tell("Deleting " + std::to_string(staleEntries) + " entries of an earlier output in " +
                 options.outputRoot +
                 ": it is a removable medium, where the trash would free no space");
        } else if (staleEntries > 0) {
            Tell("Moving " + std::to_string(staleEntries) + " entries of an earlier output in " +
                 options.outputRoot + " to the trash");
        }
        for (const std::string& stranger : stale.strangers) {
            Tell(std::string(kProgram) + ": " + stranger +
                 " is not part of the earlier output and stays where it is");
        }
        Tell("Output to " + options.outputRoot + (options.inPlace ? " (in place)" : "") + ", BMP " +
             (options.wantBmp ? "yes" : "no") + ", JPEG " +
             (options.wantJpg ? "yes, quality " + std::to_string(options.jpgQuality) : "no") +
             ", files named by " +
             (options.naming == output::Naming::Number ? "number" : "number and name") +
             ", playlists " + (options.playlists ? "yes" : "no") + ", video " +
             VideoSummary(options));
        return true;
    }
    bool CancelRequested() override { return false; }
    void Report(const output::OutputEvent& event) override {
        std::visit([this](const auto& told) { On(told); }, event);
    }

    // Read by Run after the output has ended; 0 if CopyFailures was not called.
    std::size_t Failures() const { return failures_; }

private:
    void On(const output::event::Refused& refused) {
        if (refused.refusal.kind == output::OutputRefusal::Kind::ToolsMissing) {
            Tell(std::string(kProgram) +
                 ": the tools mklogo and c2bin were not found beside the program or on PATH");
        } else {
            Tell(std::string(kProgram) + ": " + refused.refusal.message);
        }
    }
    void On(const output::event::Started& started) {
        titles_ = started.titles;
        ShowProgress(started.titles, 0);
    }
    void On(const output::event::AlbumStarted& album) {
        if (live_ != stderr) {
            Tell("Album " + std::to_string(album.album + 1) + " of " +
                 std::to_string(album.albums) + ": " + album.outputDir);
        }
    }
    void On(const output::event::TitleDone& done) {
        // A terminal redraws the line at most ten times a second, and for the last title.
        if (done.Remaining() == 0 || done.elapsedSeconds - drawnAt_ >= 0.1) {
            drawnAt_ = done.elapsedSeconds;
            ShowProgress(done.Remaining(), done.elapsedSeconds);
        }
    }
    void On(const output::event::Cancelled& cancelled) {
        Tell(std::string(kProgram) + ": the output was cancelled; " +
             Count(cancelled.written, "title") + (cancelled.written == 1 ? " was" : " were") +
             " written to " + cancelled.outputRoot);
    }
    void On(const output::event::Failed& failed) {
        Tell(std::string(kProgram) + ": " + failed.message);
    }
    void On(const output::event::Trashed& trashed) {
        const std::string home =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
            "/Trash";
        std::string line = "Moved " + std::to_string(trashed.entries) +
                           " entries of the earlier output to the trash " + trashed.trashFolder;
        if (trashed.trashFolder != home) {
            line += " (the output folder's own medium: that frees no space on it; empty that "
                    "trash to free it)";
        }
        Tell(line);
    }
    void On(const output::event::Finished& finished) {
        if (!finished.failures.empty()) {
            failures_ = finished.failures.size();
            Tell(std::string(kProgram) + ": " +
                 i18n::Text("E802", {std::to_string(finished.failures.size())}));
            for (const std::string& file : finished.failures) {
                Tell("  " + file);
            }
        }
        const double seconds = finished.seconds;
        const int written = finished.written;
        const int titles = finished.titles;
        if (lineWidth_ > 0) {
            std::fputc('\n', live_); // the last progress line stays
            lineWidth_ = 0;
        }
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", seconds);
        const std::string skipped =
            skippedFiles_ > 0 ? "; " + Count(skippedFiles_, "file") + " skipped, see above" : "";
        if (written == titles) {
            Tell("Wrote " + Count(titles, "title") + " in " + time + " s" + skipped);
        } else {
            Tell(std::to_string(written) + " of " + Count(titles, "title") + " written, " +
                 std::to_string(titles - written) + " failed, in " + time + " s" + skipped);
        }
        if (finished.removable) {
            Tell(i18n::Text("E2821", {}));
        }
    }

    // A message line on standard error; a progress line on the same terminal makes way.
    void Tell(const std::string& line) {
        // The old line is overwritten with as many blanks as it had characters, and the cursor
        // goes back to the start. If progress is shown on standard output instead, nothing is
        // erased, as the message goes to another stream.
        if (live_ == stderr && lineWidth_ > 0) {
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(lineWidth_), "");
            lineWidth_ = 0;
        }
        Say(line);
    }

    // "37 of 120 titles, 12.3 titles/s, 0:07 left", over the line drawn before.
    void ShowProgress(int remaining, double elapsedSeconds) {
        // Without a terminal nothing is drawn and lineWidth_ stays 0, which Tell, Finished and the
        // destructor rely on before they write to live_.
        if (live_ == nullptr || titles_ == 0) {
            return;
        }
        const int done = titles_ - remaining;
        std::string line = std::to_string(done) + " of " + std::to_string(titles_) + " titles";
        // Both must be above 0, as each one ends up in a divisor. With 120 titles, 83 remaining
        // and 3 seconds gone, 37 are done at 12.3 a second, and 83 / 12.33 is about 6.7 seconds,
        // shown as "0:07".
        if (done > 0 && elapsedSeconds > 0) {
            const double rate = done / elapsedSeconds;
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", rate);
            line += std::string(", ") + text + " titles/s, " + Clock(remaining / rate) + " left";
        }
        const std::size_t width = line.size();
        line.resize(std::max(width, lineWidth_), ' '); // covers the rest of a longer line
        std::fprintf(live_, "\r%s", line.c_str());
        std::fflush(live_);
        // The width without the padding: the blanks have already covered the older text, so the
        // next line needs to cover only this one. The flush above is needed because the line has
        // no line break to send it out.
        lineWidth_ = width;
    }

    bool clean_;
    std::FILE* live_; // the terminal that shows the progress line; none for a log
    int skippedFiles_ = 0;
    int titles_ = 0;
    std::size_t lineWidth_ = 0; // of the progress line on the terminal; 0 when none is shown
    double drawnAt_ = 0;
    std::size_t failures_ = 0;
};

// An absolute path without "." and ".." parts and with exactly one slash at its end; the root "/"
// already ends in one and stays as it is. A relative folder is taken from the current directory.
QString FolderPath(const QString& folder) {
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

// Looks only at the form of the arguments; Parse judges whether they make sense. Help and version
// win wherever they stand before a "--", even beside wrong options, and the first of them decides.
// "lumora Music /A" has no option and opens the window.
Mode ModeOf(const QStringList& arguments) {
    bool batch = false;
    for (const QString& arg : arguments) {
        if (arg == QStringLiteral("--")) {
            // A "--" alone is enough for the batch mode, so "lumora -- Music" ends in Parse's
            // message that --output is needed rather than in a window.
            return Mode::Batch;
        }
        if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help")) {
            return Mode::Help;
        }
        if (arg == QStringLiteral("--version")) {
            return Mode::Version;
        }
        batch = batch || IsOption(arg);
    }
    return batch ? Mode::Batch : Mode::Window;
}

// The stream is the caller's choice. The options come from the same table Parse uses, so a new row
// shows up here by itself; only --help and --version, which ModeOf handles, are added by hand.
void PrintHelp(std::FILE* out) {
    std::fputs(kUsage, out);
    std::fputs("\n"
               "Lumora shows a collection of MP3 albums as pages for a TV player and writes\n"
               "those pages, with the MP3 files, as the player's output.\n"
               "\n"
               "Without options the window opens. FOLDER is loaded at start: the MP3 files in\n"
               "it and in each of its sub-folders are the albums. /A (any case) as the second\n"
               "of exactly two arguments starts playing the first title.\n"
               "\n"
               "With --output or --in-place the batch mode runs instead: it loads FOLDER and\n"
               "writes the output without a window, with the settings the window stored.\n"
               "On a terminal it shows one progress line, else a line per album on standard\n"
               "error.\n"
               "\n"
               "Options:\n",
               out);
    for (const Option& option : kOptions) {
        PrintOptionHelp(out,
                        std::string(option.name) +
                            (option.value != nullptr ? std::string(" ") + option.value : ""),
                        option.help);
    }
    PrintOptionHelp(out, "-h, --help", "show this help and exit");
    PrintOptionHelp(out, "--version", "show the program's version and exit");
    std::fputs("\n"
               "A value may also follow its option after \"=\" (--layout=2); \"--\" ends the\n"
               "options.\n"
               "\n"
               "Exit status:\n"
               "  0  the window was closed, or the batch mode wrote every title\n"
               "  1  the batch mode failed: FOLDER or the settings file missing, no album in\n"
               "     FOLDER, a folder or file that could not be read or written, an earlier\n"
               "     output in DIR without --clean; or the window found no language.cfg\n"
               "  2  a wrong command line\n",
               out);
}

void PrintVersion(std::FILE* out) {
    std::fprintf(out, "%s (Lumora) %s\n", kProgram, LUMORA_VERSION);
}

int Run(int& argc, char** argv, const QStringList& arguments) {
    std::string error;
    const std::optional<BatchOptions> parsed = Parse(arguments, error);
    if (!parsed) {
        return UsageError(error);
    }
    const BatchOptions& options = *parsed;
    if (!options.settings.isEmpty()) {
        error = UnreadableFile(options.settings);
        if (!error.empty()) {
            Say(std::string(kProgram) + ": " + options.settings.toStdString() + ": " + error);
            return 1;
        }
    }
    const std::string folder = FolderPath(options.folder).toStdString();
    error = CommandLine::FolderError(folder);
    if (!error.empty()) {
        Say(std::string(kProgram) + ": " + options.folder.toStdString() + ": " + error +
            (options.folderAsValue.empty() ? "" : " (" + options.folderAsValue + ")"));
        return 1;
    }

    // No window: the page is drawn off screen, exactly as the window would draw it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lumora"));
    const ProgramFolders programFolders =
        ProgramFolders::Of(QCoreApplication::applicationDirPath().toStdString());
    const SettingsFile settings(
        options.settings.isEmpty()
            ? SettingsFile::DefaultPath(QCoreApplication::applicationFilePath().toStdString())
            : options.settings.toStdString());

    // Messages in the language of the window, else in English.
    const i18n::LanguageFile language(programFolders.LanguageFile());
    const std::string languageName = settings.ReadText(Setting::Language);
    i18n::Translator messages;
    if (language.Exists()) {
        const std::string messageLanguage =
            languageName != i18n::kNoLanguage ? languageName : std::string("English");
        messages = [language, messageLanguage](const std::string& key) {
            const std::string text = language.Lookup(messageLanguage, key);
            return text != i18n::kTranslationNotFound ? text : language.Lookup("English", key);
        };
    }
    i18n::SetTexts(messages);

    // The collection, on the page as the window would show it with these settings.
    session::Session session(session::Session::ViewOptionsFrom(settings));
    // The scheme last used in the window paints the page, as it does when the window starts;
    // the panel speaks the window's language.
    session::PageSetup setup{.lastScheme = true};
    if (language.Exists() && languageName != i18n::kNoLanguage) {
        setup.infoCaptions = [&language, &languageName](const std::string& key) {
            return language.Lookup(languageName, key);
        };
    }
    const session::PageSetupReport pageSetup = session.ApplyPageSettings(settings, setup);

    session::FolderLoad load{
        .folder = folder, .rules = options.rules.value_or(session::Session::RulesFrom(settings))};
    // A folder that could not be read may hold an album, and a picture or scheme that could
    // not be read is missing from the pages: the run goes on without them but does not count
    // as a success.
    bool unreadInput = false;
    load.callbacks.pictureError = [&unreadInput](const std::string& message) {
        Say(std::string(kProgram) + ": " + message);
        unreadInput = true;
    };
    load.callbacks.notice = [](const std::string& message) {
        Say(std::string(kProgram) + ": " + message);
    };
    int skippedFiles = 0;
    load.callbacks.skipped = [&skippedFiles](int files) { skippedFiles = files; };
    load.callbacks.folderError = [&unreadInput](const std::string& message) {
        Say(std::string(kProgram) + ": " + message);
        unreadInput = true;
    };
    if (!session.LoadFolder(load)) {
        Say(std::string(kProgram) + ": no MP3 album in " + folder);
        return 1;
    }
    // What the page's set-up found is said after what the load found, as it was read after.
    // Entries named as schemes that are no files (a FIFO) are no schemes: the run goes on
    // without them, but names them.
    for (const std::string& notice : pageSetup.notices) {
        Say(std::string(kProgram) + ": " + notice);
    }
    for (const std::string& error : pageSetup.errors) {
        Say(std::string(kProgram) + ": " + error);
        unreadInput = true;
    }
    session.ApplyLayout(session::Session::LayoutFrom(settings, options.layout));

    // The run.
    const output::OutputOptions run = session.OutputOptions(
        settings,
        {.inPlace = options.inPlace,
         .outputFolder = options.inPlace ? std::nullopt
                                         : std::optional(FolderPath(options.output).toStdString()),
         .noBmp = options.noBmp,
         .noJpg = options.noJpg,
         .jpgQuality = options.jpgQuality,
         .naming = options.naming,
         .video = options.video,
         .videoSize = options.videoSize,
         .videoAudio = options.videoAudio,
         .keepLogoSource = options.keepLogoSource,
         // Missing from the settings, the playlists follow the rules this run reads with.
         .playlists = options.playlists
                          ? options.playlists
                          : (settings.Holds(Setting::Playlists)
                                 ? std::nullopt
                                 : std::optional(load.rules == album::CollectionRules::Today)),
         .jobs = options.jobs,
         .programDir = programFolders.tools,
         .searchPath = qEnvironmentVariable("PATH").toStdString(),
         .texts = messages});

    if (!run.inPlace) {
        // Made here, where the reason of a failure is known.
        std::error_code made;
        std::filesystem::create_directories(text::PathFromUtf8(run.outputRoot), made);
        if (made) {
            Say(std::string(kProgram) + ": " + options.output.toStdString() + ": " +
                made.message());
            return 1;
        }
    }

    ConsoleUi ui(options.clean, skippedFiles);
    page::PageModel& model = session.Page();
    const PageContent& content = session.Content();
    output::OutputRun output(session.Albums(), session.View(), session.Content(), model,
                             [&model, &content] { page::ApplyContent(model, content); });
    const output::OutputRun::Result result = output.Run(run, ui, ui);
    // Qt's own pool threads (smooth scaling and conversions of large pictures) end before the
    // program does, so that none is still freeing its data when the program exits.
    QThreadPool::globalInstance()->waitForDone();
    return result == output::OutputRun::Result::Done && ui.Failures() == 0 && !unreadInput ? 0 : 1;
}

} // namespace batch

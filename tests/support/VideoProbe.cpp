/*
 * Turns a video or audio file into plain facts that a test can compare. Some functions run an
 * outside program (ffprobe, ffmpeg, gst-launch-1.0, mpv) and parse or pass on what it prints;
 * ReadMp4Layout instead reads the bytes itself and builds a tree of boxes. The methods of
 * Mp4Layout then work on that tree in memory, so the file is not opened again. ProbeVideo,
 * IndexedPictures and ReadMp4Layout report a failure in an `error` text beside the data, so look
 * at it before trusting an empty list or a 0.
 */
#include "support/VideoProbe.h"

#include "support/TempDir.h"
#include "support/VideoCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// A number comes back as text with up to 17 significant digits, enough to give the same double
// when read again; 48000 becomes "48000". A missing key, or a value of another kind, gives the
// empty text.
std::string Text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString()) {
        return value.toString().toStdString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    }
    return {};
}

// ffprobe prints some numbers as numbers and others as texts.
double Number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble()) {
        return value.toDouble();
    }
    // A missing key gives an empty text here, which does not convert, so it ends as 0 just as
    // "N/A" or a ratio like "25/1" does. A caller cannot tell such a 0 from a real one.
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? number : 0;
}

// The "key=value|key=value" lines of ffprobe's compact output.
std::vector<std::map<std::string, std::string>> CompactRows(const std::string& output) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            // The split is at the first '=', so a value may hold further ones. A field without '='
            // is passed over.
            const auto equals = field.find('=');
            if (equals != std::string::npos) {
                row[field.substr(0, equals)] = field.substr(equals + 1);
            }
        }
        if (!row.empty()) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// std::stod throws on an empty text or "N/A"; -1 then stands for "no time", since 0 is a valid
// time of a first picture.
double Seconds(const std::string& text) {
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        return -1;
    }
}

// Reads `count` bytes, at most 8, with the highest first: 00 00 01 02 gives 1 * 256 + 2 = 258. The
// caller must have checked that at + count lies within `bytes`. The cast to unsigned char matters:
// a byte from 0x80 up could otherwise be sign-extended and set the higher bits.
std::uint64_t BigEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Types whose body is nothing but child boxes from its first byte. A box with fields of its own
// before its children, such as stsd with its version and entry count, must not be added: the walk
// would take those fields for a box header.
const std::set<std::string>& ContainerTypes() {
    static const std::set<std::string> types = {"moov", "trak", "mdia", "minf", "stbl",
                                                "udta", "tref", "edts", "dinf"};
    return types;
}

// Leaf boxes whose fields are wanted later. A box in neither set is still listed with its type,
// offset and size, but its body stays empty.
const std::set<std::string>& KeptTypes() {
    static const std::set<std::string> types = {"hdlr", "tkhd", "stsd", "chap", "chpl", "mvhd"};
    return types;
}

// Upper limit of a kept body, so a huge size in a file does not become a huge allocation. A body
// may thus be shorter than the box's size says, and readers must check body.size().
constexpr std::uint64_t kKeptBytes = 64 * 1024;

// The boxes between `from` and `to`; false with the reason when one does not fit.
bool WalkBoxes(std::ifstream& file, std::uint64_t from, std::uint64_t to,
               std::vector<Mp4Box>& boxes, std::string& error) {
    std::uint64_t at = from;
    while (at < to) {
        // A header takes at least 8 bytes, 4 of size and 4 of type. This holds inside containers
        // too, so a shorter remainder there ends the walk as well.
        if (to - at < 8) {
            error = "bytes left over at " + std::to_string(at);
            return false;
        }
        std::string header(16, '\0');
        // A stream in a failed state ignores seekg, so the state is reset before each seek.
        file.clear();
        file.seekg(static_cast<std::streamoff>(at));
        file.read(header.data(), 8);
        if (file.gcount() != 8) {
            error = "cannot read the box header at " + std::to_string(at);
            return false;
        }
        Mp4Box box;
        box.offset = at;
        box.type = header.substr(4, 4);
        std::uint64_t headerSize = 8;
        box.size = BigEndian(header, 0, 4);
        // Size 1 is the format's mark for a 64-bit size that follows the type, which makes the
        // header 16 bytes long.
        if (box.size == 1) {
            file.read(header.data() + 8, 8);
            if (file.gcount() != 8) {
                error = "cannot read the 64-bit size of '" + box.type + "'";
                return false;
            }
            box.size = BigEndian(header, 8, 8);
            headerSize = 16;
        } else if (box.size == 0) {
            // Inside a container `to` is the parent's end, so there the box takes the rest of its
            // parent.
            box.size = to - at; // up to the end of the file
        }
        // The lower bound makes `at` advance on each round, so the loop ends, and keeps end - body
        // from wrapping below 0. The upper one compares with to - at because at + box.size could
        // overflow with a 64-bit size. A box of exactly 8 bytes is valid and empty.
        if (box.size < headerSize || box.size > to - at) {
            error = "box '" + box.type + "' at " + std::to_string(at) + " of " +
                    std::to_string(box.size) + " bytes does not fit";
            return false;
        }
        const std::uint64_t body = at + headerSize;
        const std::uint64_t end = at + box.size;
        if (ContainerTypes().count(box.type) != 0) {
            // When a child fails, its parent is not added either: a bad box within moov leaves the
            // layout without any moov, while the top-level boxes before it stay.
            if (!WalkBoxes(file, body, end, box.children, error)) {
                return false;
            }
        } else if (KeptTypes().count(box.type) != 0) {
            box.body.resize(static_cast<std::size_t>(std::min(end - body, kKeptBytes)));
            file.clear();
            file.seekg(static_cast<std::streamoff>(body));
            file.read(box.body.data(), static_cast<std::streamsize>(box.body.size()));
        }
        boxes.push_back(std::move(box));
        at = end;
    }
    return true;
}

// The pointer goes into `boxes` and holds as long as that vector is neither changed nor destroyed.
const Mp4Box* Child(const std::vector<Mp4Box>& boxes, const std::string& type) {
    for (const Mp4Box& box : boxes) {
        if (box.type == type) {
            return &box;
        }
    }
    return nullptr;
}

// Takes the first match at each level and does not go back to try a later one: "moov/trak/tref"
// looks in the first trak alone, even if the second is the one with a tref. Without a slash,
// substr(0, npos) is the whole path and the search ends at this level.
const Mp4Box* FindIn(const std::vector<Mp4Box>& boxes, const std::string& path) {
    const auto slash = path.find('/');
    const Mp4Box* box = Child(boxes, path.substr(0, slash));
    if (box == nullptr || slash == std::string::npos) {
        return box;
    }
    return FindIn(box->children, path.substr(slash + 1));
}

} // namespace

// The pointer goes into `streams`, so the ProbedVideo must outlive it.
const ProbedStream* ProbedVideo::First(const std::string& type) const {
    for (const ProbedStream& stream : streams) {
        if (stream.codecType == type) {
            return &stream;
        }
    }
    return nullptr;
}

ProbedVideo ProbeVideo(const std::string& path) {
    ProbedVideo video;
    const ProgramRun run = RunProgram("ffprobe", {"-v", "error", "-show_streams", "-show_format",
                                                  "-show_chapters", "-of", "json", path});
    if (!run.Succeeded()) {
        video.error = "ffprobe: " + run.Describe();
        return video;
    }
    QJsonParseError parsed{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.output), &parsed);
    // A text that does not parse gives a null document, so this one test covers both broken JSON
    // and JSON that is no object.
    if (!document.isObject()) {
        video.error = "ffprobe's output is no JSON: " + parsed.errorString().toStdString();
        return video;
    }
    const QJsonObject root = document.object();
    video.duration = Number(root.value(QLatin1String("format")).toObject(), "duration");
    // A missing "streams" converts to an empty array, which leaves the list empty without an
    // error.
    for (const QJsonValue& value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        ProbedStream stream;
        stream.codecType = Text(s, "codec_type");
        stream.codecName = Text(s, "codec_name");
        stream.codecTag = Text(s, "codec_tag_string");
        stream.profile = Text(s, "profile");
        // Fields that do not apply to a stream, such as the width of a sound stream, are absent
        // from the JSON and become 0 or empty.
        stream.width = static_cast<int>(Number(s, "width"));
        stream.height = static_cast<int>(Number(s, "height"));
        stream.sampleAspectRatio = Text(s, "sample_aspect_ratio");
        stream.displayAspectRatio = Text(s, "display_aspect_ratio");
        stream.pixelFormat = Text(s, "pix_fmt");
        stream.level = static_cast<int>(Number(s, "level"));
        stream.colorRange = Text(s, "color_range");
        stream.colorSpace = Text(s, "color_space");
        stream.colorPrimaries = Text(s, "color_primaries");
        stream.colorTransfer = Text(s, "color_transfer");
        stream.rFrameRate = Text(s, "r_frame_rate");
        stream.avgFrameRate = Text(s, "avg_frame_rate");
        stream.frames = static_cast<long long>(Number(s, "nb_frames"));
        stream.sampleRate = static_cast<int>(Number(s, "sample_rate"));
        stream.channels = static_cast<int>(Number(s, "channels"));
        stream.bitRate = static_cast<long long>(Number(s, "bit_rate"));
        stream.startTime = Number(s, "start_time");
        stream.duration = Number(s, "duration");
        video.streams.push_back(stream);
    }
    for (const QJsonValue& value : root.value(QLatin1String("chapters")).toArray()) {
        const QJsonObject c = value.toObject();
        // The values follow the order of ProbedChapter's fields: start, end, title. A chapter
        // without tags gets an empty title.
        video.chapters.push_back({Number(c, "start_time"), Number(c, "end_time"),
                                  Text(c.value(QLatin1String("tags")).toObject(), "title")});
    }
    return video;
}

// Repeated types stay in the list, in file order, so the result also shows which box comes before
// which.
std::vector<std::string> Mp4Layout::TopLevelTypes() const {
    std::vector<std::string> types;
    for (const Mp4Box& box : boxes) {
        types.push_back(box.type);
    }
    return types;
}

const Mp4Box* Mp4Layout::Find(const std::string& path) const {
    return FindIn(boxes, path);
}

std::vector<Mp4Track> Mp4Layout::Tracks() const {
    std::vector<Mp4Track> tracks;
    const Mp4Box* moov = Find("moov");
    if (moov == nullptr) {
        return tracks;
    }
    // The traks are gone through here because Find would stop at the first one.
    for (const Mp4Box& trak : moov->children) {
        if (trak.type != "trak") {
            continue;
        }
        Mp4Track track;
        // tkhd: version and flags, then two times of 4 bytes (version 0) or 8 (version 1).
        if (const Mp4Box* tkhd = FindIn(trak.children, "tkhd"); tkhd != nullptr) {
            // The id follows the two times: 4 + 2 * 4 = 12 or 4 + 2 * 8 = 20. In a body too short
            // for it the id stays 0.
            const std::size_t at = !tkhd->body.empty() && tkhd->body[0] == 1 ? 20 : 12;
            if (tkhd->body.size() >= at + 4) {
                track.id = static_cast<std::uint32_t>(BigEndian(tkhd->body, at, 4));
            }
        }
        // hdlr: version and flags, pre_defined, then the handler type.
        if (const Mp4Box* hdlr = FindIn(trak.children, "mdia/hdlr");
            hdlr != nullptr && hdlr->body.size() >= 12) {
            // The type starts after two fields of 4 bytes, at 8.
            track.handler = hdlr->body.substr(8, 4);
        }
        // stsd: version and flags, the entry count, then the first entry's size and type.
        if (const Mp4Box* stsd = FindIn(trak.children, "mdia/minf/stbl/stsd");
            stsd != nullptr && stsd->body.size() >= 16) {
            // Three fields of 4 bytes come first, so the type is at 12. An stsd without entries
            // has a body of 8 bytes, fails the test for 16 and leaves the text empty.
            track.sampleEntry = stsd->body.substr(12, 4);
        }
        if (const Mp4Box* chap = FindIn(trak.children, "tref/chap"); chap != nullptr) {
            // The body is a bare row of 4-byte track ids: 8 bytes give two. A remainder of 1 to 3
            // bytes is left out.
            for (std::size_t at = 0; at + 4 <= chap->body.size(); at += 4) {
                track.chapterTracks.push_back(
                    static_cast<std::uint32_t>(BigEndian(chap->body, at, 4)));
            }
        }
        tracks.push_back(track);
    }
    return tracks;
}

// Needs two passes, as a chapter track may lie before the track that names it. The set folds
// repeated ids, and an id that no track has adds nothing.
std::vector<Mp4Track> Mp4Layout::ChapterTracks() const {
    const std::vector<Mp4Track> tracks = Tracks();
    std::set<std::uint32_t> named;
    for (const Mp4Track& track : tracks) {
        named.insert(track.chapterTracks.begin(), track.chapterTracks.end());
    }
    std::vector<Mp4Track> chapters;
    for (const Mp4Track& track : tracks) {
        if (named.count(track.id) != 0) {
            chapters.push_back(track);
        }
    }
    return chapters;
}

std::vector<ProbedChapter> Mp4Layout::ListedChapters() const {
    // Version and flags, 4 reserved bytes from version 1 on, a count of one byte, then each
    // chapter: its start in 100 ns units (8 bytes), the title's length (1 byte), the title.
    std::vector<ProbedChapter> chapters;
    const Mp4Box* chpl = Find("moov/udta/chpl");
    // 5 bytes are version and flags plus the count, the least a version 0 box can have.
    if (chpl == nullptr || chpl->body.size() < 5) {
        return chapters;
    }
    const std::string& b = chpl->body;
    std::size_t at = b[0] == 0 ? 4 : 8;
    // Concerns the later versions, whose count is at 8: a body of 5 to 8 bytes passed the test
    // above but has no count.
    if (at >= b.size()) {
        return chapters;
    }
    const std::size_t count = static_cast<unsigned char>(b[at++]);
    // An entry has at least 9 bytes, 8 of start and 1 of length. The count is not relied on alone:
    // a list that breaks off early ends the loop.
    for (std::size_t i = 0; i < count && at + 9 <= b.size(); ++i) {
        ProbedChapter chapter;
        // 25,000,000 units of 100 ns are 2.5 seconds.
        chapter.start = static_cast<double>(BigEndian(b, at, 8)) / 1e7;
        const std::size_t length = static_cast<unsigned char>(b[at + 8]);
        at += 9;
        // A title that runs past the body is cut to the bytes present. `at` may then pass the end,
        // which the loop's condition catches.
        chapter.title = b.substr(at, std::min(length, b.size() - at));
        at += length;
        // Each start closes the chapter before it; the last chapter keeps its end of 0.
        if (!chapters.empty()) {
            chapters.back().end = chapter.start;
        }
        chapters.push_back(chapter);
    }
    return chapters;
}

Mp4Layout ReadMp4Layout(const std::string& path) {
    Mp4Layout layout;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        layout.error = "cannot open " + path;
        return layout;
    }
    file.seekg(0, std::ios::end);
    layout.fileSize = static_cast<std::uint64_t>(file.tellg());
    // The result can be ignored because a failed walk has set layout.error. The boxes found before
    // the failure stay in the layout.
    WalkBoxes(file, 0, layout.fileSize, layout.boxes, layout.error);
    return layout;
}

VideoPictures IndexedPictures(const std::string& path) {
    VideoPictures pictures;
    const ProgramRun run =
        RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                               "packet=pts_time,duration_time,flags", "-of", "compact=p=0", path});
    if (!run.Succeeded()) {
        pictures.error = "ffprobe: " + run.Describe();
        return pictures;
    }
    // Each time is kept in a pair with its duration so that sorting cannot part them: times[i] and
    // durations[i] belong to the same picture. Packets stored with times 0, 0.12, 0.04, 0.08 come
    // out as 0, 0.04, 0.08, 0.12.
    std::vector<std::pair<double, double>> timed;
    for (auto& row : CompactRows(run.output)) {
        // operator[] adds an empty text for a field that ffprobe left out, and Seconds turns that
        // into -1, so such a picture sorts to the front.
        const double time = Seconds(row["pts_time"]);
        timed.emplace_back(time, Seconds(row["duration_time"]));
        // ffprobe marks a key packet with a K among its flags.
        if (row["flags"].find('K') != std::string::npos) {
            pictures.keyTimes.push_back(time);
        }
    }
    // Packets come in decoding order; pictures show in the order of their times.
    std::sort(timed.begin(), timed.end());
    std::sort(pictures.keyTimes.begin(), pictures.keyTimes.end());
    for (const auto& [time, duration] : timed) {
        pictures.times.push_back(time);
        pictures.durations.push_back(duration);
    }
    return pictures;
}

// Asks the decoder where IndexedPictures asks the container, so comparing the two shows whether
// the pictures marked as key pictures really are. There is no error text: a run that prints
// nothing gives an empty list.
std::vector<double> DecodedKeyPictureTimes(const std::string& path) {
    std::vector<double> times;
    const ProgramRun run =
        RunProgram("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-skip_frame", "nokey",
                    "-show_entries", "frame=pts_time,key_frame", "-of", "compact=p=0", path},
                   120);
    for (auto& row : CompactRows(run.output)) {
        if (row["key_frame"] == "1") {
            times.push_back(Seconds(row["pts_time"]));
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Decodes to ffmpeg's null output, so nothing is written. Messages and exit status are both
// needed, since ffmpeg can complain about damaged data and still exit with 0.
std::string DecodeComplaints(const std::string& path, const std::string& level) {
    const ProgramRun run =
        RunProgram("ffmpeg", {"-v", level, "-nostdin", "-i", path, "-f", "null", "-"}, 240);
    std::string complaints = run.output + run.errors;
    if (!run.Succeeded()) {
        complaints += run.timedOut ? "still decoding at the time limit"
                                   : "exit status " + std::to_string(run.exitCode);
    }
    return complaints;
}

ProgramRun PlayWithGStreamer(const std::string& path, int timeoutSeconds) {
    return RunProgram("gst-launch-1.0", {"-q",         "filesrc",   "location=" + path,
                                         "!",          "qtdemux",   "name=d",
                                         "d.video_0",  "!",         "queue",
                                         "!",          "h264parse", "!",
                                         "avdec_h264", "!",         "fakesink",
                                         "d.audio_0",  "!",         "queue",
                                         "!",          "decodebin", "!",
                                         "fakesink"},
                      timeoutSeconds);
}

// --no-audio-display keeps mpv from showing a cover picture attached to a sound file as video.
ProgramRun PlayWithMpv(const std::string& path, int timeoutSeconds) {
    return RunProgram("mpv",
                      {"--no-config", "--vo=null", "--ao=null", "--ao-null-untimed", "--untimed",
                       "--no-audio-display", "--msg-level=all=error", path},
                      timeoutSeconds);
}

// The command goes through a shell: `path` is quoted, `entries` is not, so a caller can append
// further options to it, as FactsOf does. nw=1 drops the section lines around the key=value ones.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& entries) {
    std::map<std::string, std::string> values;
    std::istringstream lines(
        Shell("ffprobe -v error -show_entries " + entries + " -of default=nw=1 " + Quoted(path)));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

// -count_packets makes ffprobe read the whole file to fill nb_read_packets. If either value is
// missing, its text is empty and std::stol or std::stoi throws.
Mp3Facts FactsOf(const std::string& mp3) {
    auto values = Probe(mp3, "stream=nb_read_packets,sample_rate -count_packets");
    return {std::stol(values["nb_read_packets"]), std::stoi(values["sample_rate"])};
}

// -c copy moves the packets without encoding them again, so the results for two files can be
// compared byte for byte. -y overwrites an existing `into`, and -f mp3 sets the format whatever
// that file's name ends in.
std::string AudioFrames(const std::string& path, const std::string& into) {
    Shell("ffmpeg -v error -y -i " + Quoted(path) +
          " -map 0:a -c copy -f mp3 -write_xing 0 -id3v2_version 0 -write_id3v1 0 " + Quoted(into));
    return ReadFileBytes(into);
}

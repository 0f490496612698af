/*
 * Runs a private pulseaudio as a child process and lets a test record what is played on it. The
 * constructor starts the server, waits until its socket accepts a connection and only then
 * redirects PULSE_SERVER, which the recorder and pactl inherit as well. StartRecording and
 * StopRecording bracket one parec run whose raw file becomes samples, and SoundingSeconds measures
 * them. Failures are reported through Failure() or a false result. A process id of -1 means that
 * there is no such child.
 */
#include "support/SoundServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Names the sink when the server loads it and, with ".monitor" added, the source that the recorder
// reads; both must agree.
constexpr const char* kSink = "lumora_test";

// The full path of a program on PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry in PATH stands for the current folder.
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

// Starts a program with the process's environment plus the given NAME=VALUE entries, its
// output going into a log file. The child is killed when the thread that started it ends, so a
// test that crashes leaves nothing running. Returns the child's id, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const fs::path& log) {
    // Everything the child needs is prepared here: between fork and exec only calls that are
    // safe in a copy of a threaded process are made.
    std::vector<std::string> entries = env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        // The '=' must follow the name directly, so that an entry for HOMEPAGE does not replace an
        // inherited HOME. Replaced variables are left out, as the child would otherwise see both
        // values.
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& e) {
            return e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
                   e[name.size()] == '=';
        });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    // The pointers are taken only after the list of strings is complete, since a growing vector
    // moves its strings.
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Both descriptors close at exec; the copies that dup2 makes in the child do not carry that
    // flag and stay open.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        close(logFd);
        close(nullFd);
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The death signal stays set across execve. If the parent ended before this call, no
        // signal would come, which is why the parent's id is compared next.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        sigset_t none;
        // A blocked signal stays blocked through fork and exec, and then SIGINT or SIGTERM from
        // End would not reach the program.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(nullFd, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed. The caller still gets a valid id and sees the failure
        // as a child that has ended. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    return child;
}

// True when the child has ended (it is reaped then).
bool Ended(pid_t child) {
    // WNOHANG makes this a poll. Once it has returned true the id is free for reuse by the system,
    // so callers must not signal it again.
    int status = 0;
    return waitpid(child, &status, WNOHANG) == child;
}

// Asks a child to end with the signal, kills it when it has not within two seconds, reaps it.
void End(pid_t child, int signal) {
    // This guard matters: kill with -1 would signal every process that the user may signal.
    if (child <= 0) {
        return;
    }
    kill(child, signal);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Ended(child)) {
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// Tells whether a server is listening, by connecting and hanging up at once; the mere existence of
// the socket file would not show that. A path that does not fit into the address with its final
// NUL counts as no answer.
bool Answers(const fs::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard output of a command.
std::string Output(const std::string& command) {
    // The command's exit status is dropped, so a command that fails without output looks the same
    // as one with nothing to say.
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        std::size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            text.append(chunk, count);
        }
        pclose(pipe);
    }
    return text;
}

} // namespace

SoundServer::SoundServer() {
    failure_ = Start();
    if (!failure_.empty()) {
        // After a timeout the server is still alive and is killed here; in the other failures the
        // id is -1 and End does nothing.
        End(server_, SIGKILL);
        server_ = -1;
        return;
    }
    hadAddress_ = std::getenv("PULSE_SERVER") != nullptr;
    if (hadAddress_) {
        // Copied, because the setenv below may invalidate the pointer that getenv returned.
        savedAddress_ = std::getenv("PULSE_SERVER");
    }
    setenv("PULSE_SERVER", Address().c_str(), 1);
}

SoundServer::~SoundServer() {
    // The recorder is a client of the server, so it ends first.
    End(recorder_, SIGINT);
    End(server_, SIGTERM);
    // End leaves server_ unchanged, so this still tells whether the constructor succeeded and thus
    // changed the variable.
    if (Running()) {
        if (hadAddress_) {
            setenv("PULSE_SERVER", savedAddress_.c_str(), 1);
        } else {
            unsetenv("PULSE_SERVER");
        }
    }
    // Removed last, when the processes that write into the folder are gone. The error code keeps a
    // failed removal from throwing out of the destructor.
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

std::string SoundServer::Address() const {
    return "unix:" + (dir_ / "native").string();
}

// Starts the server and waits until it answers; returns why it did not.
std::string SoundServer::Start() {
    const std::string program = FindProgram("pulseaudio");
    if (program.empty()) {
        return "pulseaudio is not installed";
    }
    std::string pattern = (fs::temp_directory_path() / "lumora-sound-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself and creates the folder for its owner alone.
    if (mkdtemp(pattern.data()) == nullptr) {
        return "cannot create a folder for the sound server";
    }
    dir_ = pattern;
    std::error_code error;
    fs::create_directories(dir_ / "home", error);
    fs::create_directories(dir_ / "run", error);
    fs::permissions(dir_ / "run", fs::perms::owner_all, error);

    // No configuration script (-n): only the two modules named here. The server stays up
    // without clients, needs no session bus and never asks for real-time scheduling.
    const fs::path socketPath = dir_ / "native";
    // Without daemonizing, the server stays the direct child whose id Spawn returned, so that
    // waiting, signals and the death signal reach it. Its messages on stderr land in the log that
    // Start quotes on failure.
    const std::vector<std::string> args{"-n",
                                        "--daemonize=no",
                                        "--use-pid-file=no",
                                        "--exit-idle-time=-1",
                                        "--disallow-exit",
                                        "--realtime=no",
                                        "--high-priority=no",
                                        "--log-target=stderr",
                                        "-L",
                                        std::string("module-null-sink sink_name=") + kSink,
                                        "-L",
                                        "module-native-protocol-unix auth-anonymous=1 socket=" +
                                            socketPath.string()};
    const std::vector<std::string> env{"HOME=" + (dir_ / "home").string(),
                                       "XDG_CONFIG_HOME=" + (dir_ / "home" / ".config").string(),
                                       "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                       "PULSE_RUNTIME_PATH=" + (dir_ / "run" / "pulse").string(),
                                       "PULSE_STATE_PATH=" + (dir_ / "state").string()};
    const fs::path log = dir_ / "server.log";
    server_ = Spawn(program, args, env, log);
    if (server_ < 0) {
        return "cannot start pulseaudio";
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Answers(socketPath)) {
        if (Ended(server_)) {
            // Ended has already reaped the child, so the id is cleared before the constructor
            // calls End.
            server_ = -1;
            return "pulseaudio ended at its start: " + ReadText(log);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return "pulseaudio did not answer within 10 s: " + ReadText(log);
        }
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

bool SoundServer::StartRecording() {
    const std::string program = FindProgram("parec");
    // One recording at a time: a second call returns false until StopRecording has cleared the id.
    if (!Running() || recorder_ > 0 || program.empty()) {
        return false;
    }
    const std::vector<std::string> args{std::string("--device=") + kSink + ".monitor",
                                        "--format=s16le",
                                        "--channels=1",
                                        "--rate=" + std::to_string(RecordingRate),
                                        "--latency-msec=20",
                                        "--raw",
                                        (dir_ / "recording.raw").string()};
    recorder_ = Spawn(program, args, {}, dir_ / "recorder.log");
    if (recorder_ < 0) {
        return false;
    }
    // Recording has begun once the server lists the recording stream.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // pactl asks the private server, because the shell inherits PULSE_SERVER. Without pactl the
    // output stays empty and the wait runs into the deadline.
    while (Output("pactl list short source-outputs 2>/dev/null").empty()) {
        if (Ended(recorder_) || std::chrono::steady_clock::now() > deadline) {
            recorder_ = -1;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<short> SoundServer::StopRecording() {
    // End returns only after the recorder is reaped, so the file no longer grows while it is read.
    End(recorder_, SIGINT);
    recorder_ = -1;
    const std::string bytes = ReadText(dir_ / "recording.raw");
    std::vector<short> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first. Going through unsigned char prevents sign extension: 18 FC in hex gives
        // 0xFC18, which is -1000.
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<short>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

// The rate must be at least 100, so that a block holds a sample. At 8000 a block is 80 samples,
// and 150 loud blocks give 1.5 seconds. An incomplete block at the end is not counted.
double SoundingSeconds(const std::vector<short>& samples, int rate) {
    // In blocks of 10 ms; a block sounds when its peak is above -30 dB of full scale.
    const std::size_t block = static_cast<std::size_t>(rate) / 100;
    std::size_t sounding = 0;
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        const auto first = samples.begin() + static_cast<long>(at);
        const bool loud = std::any_of(first, first + static_cast<long>(block),
                                      [](short s) { return s > 1000 || s < -1000; });
        sounding += loud ? 1 : 0;
    }
    return static_cast<double>(sounding) / 100.0;
}

// Start-up with a language file: looks up every key of the program in a file of the given
// kind and prints how long it took. A damaged file must cost about as little as a good one.
//
//   lumora-bench-language [LANGUAGE.CFG]
//
// Without an argument it times three files it makes: a good one (two languages, every key),
// 1 MB of random bytes, and 50,000 sections followed by a 10 MB line.

#include "core/i18n/LanguageFile.h"
#include "core/i18n/LanguageKeys.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

double TimeStartUp(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const i18n::LanguageFile file(path);
    std::size_t found = file.Languages().size();
    for (const std::string& key : i18n::LanguageKeys()) {
        found += file.Lookup("English", key).size();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    volatile std::size_t sink = found; // keeps the lookups from being optimised away
    static_cast<void>(sink);
    return took.count();
}

std::string Write(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::printf("%s: %.1f ms\n", argv[1], TimeStartUp(argv[1]));
        return 0;
    }
    const QTemporaryDir dir;

    std::string good;
    for (const char* language : {"Deutsch", "English"}) {
        good += std::string("[") + language + "]\n";
        for (const std::string& key : i18n::LanguageKeys()) {
            good += key + "=Text of " + key + "\n";
        }
    }

    std::mt19937 random(1);
    std::string garbage(1'000'000, '\0');
    for (char& c : garbage) {
        c = static_cast<char>(random());
    }

    std::string sections;
    for (int i = 0; i < 50000; ++i) {
        sections += "[S" + std::to_string(i) + "]\nB1=x\n";
    }
    sections += std::string(10'000'000, 'x') + "\n";

    std::printf("good file, every key: %.1f ms\n", TimeStartUp(Write(dir, "good.cfg", good)));
    std::printf("1 MB of random bytes: %.1f ms\n", TimeStartUp(Write(dir, "garbage.cfg", garbage)));
    std::printf("50,000 sections and a 10 MB line: %.1f ms\n",
                TimeStartUp(Write(dir, "sections.cfg", sections)));
    return 0;
}

#pragma once

#include "support/ProgramRun.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Music files of today's formats made by independent encoders while a test runs (sox for the
// sound, then flac, oggenc, opusenc or the ffmpeg program), and those programs' views of them.

// Runs a program; its standard output, or a failed test when it fails.
inline std::string RunTool(const QString& program, const QStringList& args) {
    std::vector<std::string> arguments;
    for (const QString& arg : args) {
        arguments.push_back(arg.toStdString());
    }
    const ProgramRun run = RunProgram(program.toStdString(), arguments);
    EXPECT_TRUE(run.Succeeded()) << program.toStdString() << ": " << run.Describe();
    return run.output;
}

enum class EncodedFormat { Flac, OggFlac, Vorbis, Opus, Aac, AacMoovFirst, Alac, Wav };

// A second of a stereo sine at 44.1 kHz, encoded into path.
inline void MakeEncodedAudio(EncodedFormat format, const std::string& path) {
    const QString out = QString::fromStdString(path);
    const QString wav = out + QStringLiteral(".source.wav");
    RunTool(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
             format == EncodedFormat::Wav ? out : wav, QStringLiteral("synth"), QStringLiteral("1"),
             QStringLiteral("sine"), QStringLiteral("440")});
    const QStringList ffmpeg = {QStringLiteral("-loglevel"), QStringLiteral("error"),
                                QStringLiteral("-y"), QStringLiteral("-i"), wav};
    switch (format) {
    case EncodedFormat::Flac:
        RunTool(QStringLiteral("flac"),
                {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), out, wav});
        break;
    case EncodedFormat::OggFlac:
        RunTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                         QStringLiteral("--ogg"), QStringLiteral("-o"), out, wav});
        break;
    case EncodedFormat::Vorbis:
        RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), out, wav});
        break;
    case EncodedFormat::Opus:
        RunTool(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), wav, out});
        break;
    case EncodedFormat::Aac:
    case EncodedFormat::AacMoovFirst: {
        QStringList args = ffmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                QStringLiteral("-b:a"), QStringLiteral("128k")};
        if (format == EncodedFormat::AacMoovFirst) {
            args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
        }
        RunTool(QStringLiteral("ffmpeg"),
                args + QStringList{QStringLiteral("-f"), QStringLiteral("mp4"), out});
        break;
    }
    case EncodedFormat::Alac:
        RunTool(QStringLiteral("ffmpeg"),
                ffmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("alac"),
                                     QStringLiteral("-f"), QStringLiteral("mp4"), out});
        break;
    case EncodedFormat::Wav:
        break;
    }
    QFile::remove(wav);
}

// The ffmpeg program's view of the audio: every packet as the demuxer hands it on (its time,
// size and checksum; the side data that carries the tags left out), and the checksum of the
// decoded sound.
inline std::string AudioSeenByFfmpeg(const std::string& path) {
    const QString file = QString::fromStdString(path);
    const std::string packets =
        RunTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), file,
                 QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"),
                 QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("framemd5"),
                 QStringLiteral("-")});
    std::string view;
    std::size_t at = 0;
    while (at < packets.size()) {
        std::size_t end = packets.find('\n', at);
        end = end == std::string::npos ? packets.size() : end;
        std::string line = packets.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') {
            continue; // the header names the codec's extradata, which holds a comment header
        }
        line = line.substr(0, line.find(", S="));
        view += line + '\n';
    }
    return view +
           RunTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                    file, QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                    QStringLiteral("md5"), QStringLiteral("-")});
}

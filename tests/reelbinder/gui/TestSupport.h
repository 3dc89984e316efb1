// What the window tests share: the scripted seam, small AVI and EA audio stream files built in
// code, and a reader for the movies written.
#pragma once

#include "support/ScriptedSeam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using eatest::ScriptedSeam;

// A plain AVI: RIFF, hdrl with a 56-byte avih, one strl with strh and a 40-byte strf,
// the movi list, idx1. The first stream header's fields are the ones the window shows.
struct AviFixture {
    std::string handler = "VP60";
    std::uint32_t scale = 1;
    std::uint32_t rate = 15;
    std::uint32_t length = 3;
    std::uint32_t suggestedBufferSize = 16;
    std::uint16_t width = 320;
    std::uint16_t height = 240;
    // The movi chunks in order; frames ("00dc") get an index entry, flagged key when key is set.
    struct Chunk {
        std::string id = "00dc";
        QByteArray data;
        bool key = false;
    };
    std::vector<Chunk> chunks = {{"00dc", "key0", true}, {"00dc", "dlt1", false}, {"00dc", "dlt2", false}};

    QByteArray Bytes() const;
};

// An EA audio stream: SCHl with the given marker, then the given chunks (id, payload).
struct AudioFixture {
    std::string firstId = "SCHl";
    QByteArray marker = "GSTR";
    std::vector<std::pair<std::string, QByteArray>> chunks = {
        {"SCCl", QByteArray("\0\0\0\1", 4)}, {"SCDl", "abcdef"}, {"SCEl", ""}};

    QByteArray Bytes() const;
};

// Writes bytes to a file; fails the test helper with an exception when it cannot.
void WriteFile(const QString& fileName, const QByteArray& bytes);

// The chunk ids of an EA file in order, walked by their sizes (no padding).
QStringList ChunkIds(const QString& fileName);

// texttable: writes a text-table file from a readable UTF-8 source.
//   texttable --mask 0x1234ABCD [--credentials FILE] --output cn.dat cn.txt
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "compound_file_writer.h"
#include "text_table_source.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "texttable: %s\n", message.c_str());
    return 1;
}

// Binary mode passes the bytes on unchanged, line ends included. False means the file could not be
// opened; an empty file succeeds with an empty string.
bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool ParseMask(const std::string& text, uint32_t& mask) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 reads the prefix: "0x10" gives 16, "010" gives 8 and "10" gives 10.
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The whole text must be a number, so "12x" is refused. Parsing in 64 bits lets 0x100000000 be
    // seen as too large instead of being cut to 0.
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    mask = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string maskText, credentialsPath, outputPath, sourcePath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. False when the option comes last.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--mask") ok = value(maskText);
        else if (arg == "--credentials") ok = value(credentialsPath);
        else if (arg == "--output") ok = value(outputPath);
        else if (!arg.empty() && arg[0] != '-' && sourcePath.empty()) sourcePath = arg;
        else ok = false;
        if (!ok) return Fail("usage: texttable --mask MASK [--credentials FILE] --output OUT.dat SOURCE.txt");
    }
    uint32_t mask = 0;
    // A missing --mask leaves maskText empty, which ParseMask refuses, so the option is required.
    if (!ParseMask(maskText, mask)) return Fail("--mask needs a 32-bit number, e.g. 0x5A3C96E1");
    if (outputPath.empty() || sourcePath.empty())
        return Fail("usage: texttable --mask MASK [--credentials FILE] --output OUT.dat SOURCE.txt");

    std::string sourceText, error;
    if (!ReadAll(sourcePath, sourceText)) return Fail("cannot read " + sourcePath);
    texttable::TextTableSource source;
    if (!texttable::ParseSource(sourceText, source, error)) return Fail(sourcePath + ": " + error);
    if (!credentialsPath.empty()) {
        std::string credentials;
        if (!ReadAll(credentialsPath, credentials)) return Fail("cannot read " + credentialsPath);
        // The credentials go into source.text, so this must run after ParseSource and before the
        // Text stream is built.
        if (!texttable::ParseCredentials(credentials, source.text, error)) return Fail(error);
    }

    std::vector<texttable::StreamData> streams(2);
    streams[0].name = "Text";
    streams[1].name = "Message";
    if (!texttable::BuildStream(source.text, mask, streams[0].bytes, error)) return Fail("Text: " + error);
    if (!texttable::BuildStream(source.message, mask, streams[1].bytes, error)) return Fail("Message: " + error);
    std::string file = texttable::BuildCompoundFile(streams, error);
    if (file.empty()) return Fail(error);

    // Opened, and so truncated, only once the whole file is built in memory: a faulty source
    // leaves an earlier output as it was.
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    // The flush brings out a failure to write buffered data while it can still change the exit
    // code.
    if (!out.write(file.data(), std::streamsize(file.size())) || !out.flush())
        return Fail("cannot write " + outputPath);
    return 0;
}

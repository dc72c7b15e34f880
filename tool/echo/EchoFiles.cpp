#include "EchoFiles.h"

#include "VelmoraText.h"

#include <AtomicFile.h>
#include <ErrorReporter.h>
#include <UserInteraction.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kv::echo {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& name, const char* mode) { return File(std::fopen(name.c_str(), mode)); }

bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Closes the file; false when the buffered bytes could not all be written.
bool Close(File& f) {
    std::FILE* raw = f.release();
    return raw && std::fclose(raw) == 0;
}

// A block whose header states its own length (byte 0) and its data length
// (its last two bytes): only such a block reads back as it was written.
bool BlockFormSound(const TProfile& p) {
    const int hl = p.headerlen;
    if (hl < 2 || hl > kMaxHeaderLen || p.datalen < 0 || p.datalen > kMaxDataLen) return false;
    return p.header[0] == hl && p.header[hl - 2] * 256 + p.header[hl - 1] == p.datalen;
}

// The scramble marker is a byte of its own only in a header of 10 bytes or
// more: in a shorter one byte 7 lies beyond the header or is one of the
// data-length bytes. Such a block's data are stored plain and read as plain.
bool HasOwnMarker(const TProfile& p) { return p.headerlen >= kScrambledMarker + 3; }

void Unscramble(const ProfileScrambler& scrambler, TProfile& p) {
    if (HasOwnMarker(p)) scrambler.DataCryption(0, p);
}

// Header then data (precondition: BlockFormSound), the data scrambled when
// asked and the block has a marker of its own. The block is copied: what is
// in memory stays plain.
std::string BlockBytes(TProfile p, const ProfileScrambler& scrambler, bool scramble) {
    if (scramble && HasOwnMarker(p)) scrambler.DataCryption(-1, p);
    std::string bytes(reinterpret_cast<const char*>(p.header.data()), static_cast<std::size_t>(p.headerlen));
    bytes.append(reinterpret_cast<const char*>(p.data.data()), static_cast<std::size_t>(p.datalen));
    return bytes;
}

// A text entry whose tag the reader would take for a block marker, the end
// or no tag at all cannot be stored.
bool StorableTag(std::int16_t tag) {
    return tag >= 0 && tag != TagCode('P', '1') && tag != TagCode('P', '2') && tag != TagCode('Z', 'Z');
}

} // namespace

std::string TrioName(const std::string& path, const char* ext) {
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string()) + ext;
}

bool LoadProfile(std::FILE* fp, TProfile& p) {
    auto fail = [&p] {
        p.headerlen = 0;
        p.datalen = 0;
        return false;
    };
    if (std::fread(&p.header[0], 1, 1, fp) != 1) return fail();
    const int hl = p.header[0];
    // The header must hold its length byte and the two data-length bytes.
    if (hl > kMaxHeaderLen || hl < 2) return fail();
    p.headerlen = static_cast<std::int16_t>(hl);
    if (std::fread(&p.header[1], 1, static_cast<std::size_t>(hl - 1), fp) != static_cast<std::size_t>(hl - 1))
        return fail();
    // Nothing of an earlier block stays behind the header (such as a marker
    // beyond a short header).
    std::fill(p.header.begin() + hl, p.header.end(), std::uint8_t{0});
    const int len = p.header[hl - 2] * 256 + p.header[hl - 1];
    if (len > kMaxDataLen) return fail();
    p.datalen = static_cast<std::int16_t>(len);
    if (std::fread(p.data.data(), 1, static_cast<std::size_t>(len), fp) != static_cast<std::size_t>(len))
        return fail();
    return true;
}

bool LoadRawProfile(const std::string& filename, TVelmoraFile& v, const ProfileScrambler& scrambler) {
    v.P0.headerlen = 0;
    v.P0.datalen = 0;
    if (!Exists(filename)) return false;
    File f = Open(filename, "rb");
    if (!f) return false;
    if (!LoadProfile(f.get(), v.P0)) return false;
    // The file is the block and nothing else: bytes beyond the lengths the
    // header states mean it is not what it claims to be.
    if (std::fgetc(f.get()) != EOF) {
        v.P0.headerlen = 0;
        v.P0.datalen = 0;
        return false;
    }
    Unscramble(scrambler, v.P0);
    return true;
}

bool LoadMscProfile(const std::string& filename, TVelmoraFile& v, const ProfileScrambler& scrambler) {
    for (TProfile* p : {&v.P1, &v.P2}) {
        p->headerlen = 0;
        p->datalen = 0;
    }
    if (!Exists(filename)) return false;
    File f = Open(filename, "rb");
    if (!f) return false;
    v.entrycount = 0;
    // Entries of the profile held before must not be found by a tag this
    // file lacks.
    v.entries.fill(TTextEntry{});
    for (;;) {
        unsigned char t[2];
        if (std::fread(t, 1, 2, f.get()) != 2) return false;
        if (t[1] >= 0x80) return false;  // no tag of two ASCII letters
        const auto tag = static_cast<std::int16_t>(t[1] * 256 + t[0]);
        if (tag == TagCode('P', '1') || tag == TagCode('P', '2')) {
            TProfile& p = tag == TagCode('P', '1') ? v.P1 : v.P2;
            if (!LoadProfile(f.get(), p)) return false;
            Unscramble(scrambler, p);
        } else if (tag == TagCode('Z', 'Z')) {
            // Nothing follows the end tag in a whole file.
            return std::fgetc(f.get()) == EOF;
        } else {
            // Beyond the table's room an entry is read and dropped.
            TTextEntry spare;
            TTextEntry& e = v.entrycount < kMaxEntries ? v.entries[v.entrycount] : spare;
            e.tag = tag;
            e.text.fill(0);
            bool ended = false;
            for (int i = 0; i < kTextRoom; ++i) {
                int c = std::fgetc(f.get());
                if (c == EOF) {
                    e = TTextEntry{};
                    return false;
                }
                e.text[i] = static_cast<std::uint8_t>(c);
                if (c == 0) {
                    ended = true;
                    break;
                }
            }
            if (ended && &e != &spare)
                ++v.entrycount;
            else if (!ended)
                e = TTextEntry{};  // 30 bytes without a zero: not an entry
        }
    }
}

std::optional<std::string> RawFileBytes(const TVelmoraFile& v, const ProfileScrambler& scrambler) {
    // An empty file would read back as no profile at all.
    if (v.P0.empty() || !BlockFormSound(v.P0)) return std::nullopt;
    return BlockBytes(v.P0, scrambler, true);
}

std::optional<std::string> MscFileBytes(const TVelmoraFile& v, const ProfileScrambler& scrambler) {
    const int count = std::clamp<int>(v.entrycount, 0, kMaxEntries);
    // Nothing is written that would not read back as it is.
    for (int i = 0; i < count; ++i)
        if (!StorableTag(v.entries[i].tag)) return std::nullopt;
    const bool withP1 = v.P1.headerlen > 0 && v.P1.datalen > 0;
    const bool withP2 = v.P2.headerlen > 0 && v.P2.datalen > 0;
    if ((withP1 && !BlockFormSound(v.P1)) || (withP2 && !BlockFormSound(v.P2))) return std::nullopt;
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const TTextEntry& e = v.entries[i];
        bytes += static_cast<char>(e.tag & 0xFF);
        bytes += static_cast<char>((e.tag >> 8) & 0xFF);
        std::string text = e.str();
        if (text.size() > kTextRoom - 1) text.resize(kTextRoom - 1);  // always room for the zero
        bytes += text;
        bytes += '\0';
    }
    if (withP1) bytes += "1P" + BlockBytes(v.P1, scrambler, true);
    if (withP2) bytes += "2P" + BlockBytes(v.P2, scrambler, false);
    bytes += "ZZ";
    return bytes;
}

std::string TextFileBytes(const TVelmoraFile& v) {
    std::string bytes;
    const int last = std::min<int>(v.linecount, kLineCount - 1);
    for (int i = 0; i <= last; ++i) bytes += v.lines[i] + "\r\n";
    return bytes;
}

bool SaveRawProfile(const std::string& filename, TVelmoraFile& v, const ProfileScrambler& scrambler) {
    const auto bytes = RawFileBytes(v, scrambler);
    std::string error;
    return bytes && WriteFileAtomically(filename, *bytes, error);
}

bool SaveMscProfile(const std::string& filename, TVelmoraFile& v, const ProfileScrambler& scrambler) {
    const auto bytes = MscFileBytes(v, scrambler);
    std::string error;
    return bytes && WriteFileAtomically(filename, *bytes, error);
}

bool SaveTextfile(const std::string& filename, TVelmoraFile& v, const USERINFO& user_info) {
    WriteUserInfo(v, user_info);
    std::string error;
    if (WriteFileAtomically(filename, TextFileBytes(v), error)) return true;
    ErrorReporter::report({"modVlmFileio", "Function SaveTextfile", "filename=" + filename}, error);
    return false;
}

bool LoadTextfile(const std::string& filename, TVelmoraFile& v, USERINFO& user_info, UserInteraction& ui,
                  const std::string& title) {
    std::error_code ec;
    if (!std::filesystem::exists(filename, ec)) {
        ui.message(kTxtMissing, title, MsgButtons::Ok);
        return false;
    }
    const ErrorContext context{"modVlmFileio", "Function LoadTextfile", "filename=" + filename};
    if (!Exists(filename)) {
        ErrorReporter::report(context, "not a file");
        return false;
    }
    File f = Open(filename, "rb");
    if (!f) {
        ErrorReporter::report(context, std::strerror(errno));
        return false;
    }
    std::string content;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) content.append(buf, n);
    if (std::ferror(f.get())) {
        ErrorReporter::report(context, "the file cannot be read");
        return false;
    }
    Close(f);

    int count = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t cr = content.find('\r', pos);
        const std::size_t end = cr == std::string::npos ? content.size() : cr;
        // Lines beyond the record's eleven are not kept.
        if (count < kLineCount) v.lines[count] = content.substr(pos, end - pos);
        ++count;
        pos = end;
        if (pos < content.size()) {
            ++pos;  // the CR
            if (pos < content.size() && content[pos] == '\n') ++pos;
        }
    }
    v.linecount = static_cast<std::int16_t>(std::min(count, kLineCount) - 1);
    ReadUserInfo(v, user_info);
    return true;
}

bool ReadProfileTrio(const std::string& rawPath, TVelmoraFile& v, USERINFO& user_info, const ProfileScrambler& scrambler,
                     UserInteraction& ui, const std::string& title, std::string& why) {
    auto refused = [&why](const std::string& file) {
        why = file + (Exists(file) ? " is not a whole echo profile file" : " does not exist");
        return false;
    };
    if (!LoadRawProfile(rawPath, v, scrambler)) return refused(rawPath);
    const std::string msc = TrioName(rawPath, ".msc");
    if (!LoadMscProfile(msc, v, scrambler)) return refused(msc);
    const std::string txt = TrioName(rawPath, ".txt");
    if (!LoadTextfile(txt, v, user_info, ui, title)) return refused(txt);
    return true;
}

bool SaveProfileTrio(const std::string& path, TVelmoraFile& v, const USERINFO& user_info, const ProfileScrambler& scrambler,
                     std::string& why) {
    WriteUserInfo(v, user_info);
    const auto raw = RawFileBytes(v, scrambler);
    const auto msc = MscFileBytes(v, scrambler);
    if (!raw || !msc) {
        why = raw ? "the profile's blocks or entries cannot be stored" : "the profile has no whole raw echo block";
        why += kNothingChanged;
        return false;
    }
    const std::string text = TextFileBytes(v);
    // The three files go together: a trio of two profiles would load as one.
    std::string error;
    bool unchanged = true;
    if (WriteFilesTogether({{TrioName(path, ".raw"), *raw}, {TrioName(path, ".msc"), *msc}, {TrioName(path, ".txt"), text}},
                           error, &unchanged))
        return true;
    why = error + (unchanged ? kNothingChanged : "");
    return false;
}

} // namespace kv::echo

/*
 * Stores a Definitions object as a binary file beside its .cfg script and reads it back. A save
 * runs from SaveBinFile through encodeItems into a Writer, which passes chunks to a temporary
 * file; a load runs from LoadBinFile through DecodeDefinitionCache, which pulls the items from a
 * Reader. Both directions walk the same CacheFields lists, so the order of those lists is the
 * file's layout, with a 16-bit count ahead of each run of records. Numbers are stored low byte
 * first. A load that fails on damaged bytes leaves the caller's Definitions unchanged.
 */
#include "DefinitionCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kv {

namespace fs = std::filesystem;

// Gives "PUMP.bin" for "PUMP.CFG": the case of the extension does not matter, and the rest of the
// name is kept. A name with another ending gives an empty text, which callers take as "no cache
// possible".
std::string GetBINFileName(const std::string& TheFileName)
{
    const std::size_t n = TheFileName.size();
    if (n < 4) return {};
    const std::string_view ext = std::string_view(TheFileName).substr(n - 4);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    if (ext[0] != '.' || lower(ext[1]) != 'c' || lower(ext[2]) != 'f' || lower(ext[3]) != 'g') return {};
    // A bare ".cfg" is a name without a base; it still gets ".bin" beside it.
    return TheFileName.substr(0, n - 3) + "bin";
}

namespace {
bool wholeSeconds(const fs::path& p, long long& seconds)
{
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return false;
    const auto d = t.time_since_epoch();
    // floor rounds down on both sides of the clock's epoch; a plain cast would round times before
    // it upwards.
    seconds = std::chrono::floor<std::chrono::seconds>(d).count();
    return true;
}
} // namespace

// True only when the cache is newer than the script by whole seconds. A script saved at 10.2 s and
// a cache at 10.9 s both count as 10, so the cache is not used: within one second the order of the
// two is not trusted.
bool BINFileExists(const std::string& TheFileName)
{
    const std::string bin = GetBINFileName(TheFileName);
    if (bin.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(bin), ec)) return false;
    long long script = 0, cache = 0;
    if (!wholeSeconds(fs::path(TheFileName), script)) return false;  // script missing: read nothing
    if (!wholeSeconds(fs::path(bin), cache)) return false;
    return script < cache;
}

// ---- items -------------------------------------------------------------------

namespace {

// Stands ahead of each text's length; LoadString refuses a text without it, which catches a reader
// that has lost its place.
constexpr int16_t kTextTag = 8;

// Appends items to out. With a sink, what was gathered is handed on whenever
// it reaches a chunk (and at flush()), so a large model's cache is written
// without being held whole in memory; without one, out ends holding all.
class Writer {
public:
    using Sink = std::function<bool(const uint8_t* data, std::size_t size)>;
    explicit Writer(std::vector<uint8_t>& out, Sink sink = {}) : out_(out), sink_(std::move(sink)) { out_.clear(); }
    // room() grows the vector ahead of need, so its size is right only after this cut. Read out
    // only once the Writer is gone.
    ~Writer() { out_.resize(used_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Cleared by a text that is too long. Later items are still taken, so the caller has to look
    // at ok when it has finished.
    bool ok = true;
    std::string error;
    bool sinkFailed = false;  // the sink refused bytes; later ones are dropped

    void SaveInt(int16_t v) { put(static_cast<uint16_t>(v), 2); }
    void SaveLongInt(int32_t v) { put(static_cast<uint32_t>(v), 4); }
    // True is stored as FF FF and false as 00 00, the two patterns LoadBoolean accepts.
    void SaveBoolean(bool v) { SaveInt(v ? int16_t(-1) : int16_t(0)); }
    void SaveDouble(double v)
    {
        uint64_t bits = 0;
        // Copies the bit pattern, so the value comes back exactly, without rounding.
        std::memcpy(&bits, &v, sizeof bits);
        put(bits, 8);
    }
    void SaveString(const std::string& s)
    {
        // The length is stored in 16 bits; a longer text would have its length cut and everything
        // after it misread.
        if (s.size() > 0xFFFF) {
            ok = false;
            error = "text longer than 65535 bytes";
            return;
        }
        // "AB" is stored as 08 00, 02 00, 41 42: tag, length, bytes without an end mark.
        SaveInt(kTextTag);
        put(static_cast<uint16_t>(s.size()), 2);
        if (!s.empty()) std::memcpy(room(s.size()), s.data(), s.size());
        handOn();
    }
    // The item of a stored field, its kind chosen by the field's type.
    template <class T>
    void item(const T& v)
    {
        // The choice is by exact type, and a field of any other type stops the build instead of
        // being stored in a wrong width.
        if constexpr (std::is_same_v<T, std::string>) SaveString(v);
        else if constexpr (std::is_same_v<T, bool>) SaveBoolean(v);
        else if constexpr (std::is_same_v<T, int16_t>) SaveInt(v);
        else if constexpr (std::is_same_v<T, int32_t>) SaveLongInt(v);
        else if constexpr (std::is_same_v<T, double>) SaveDouble(v);
        else static_assert(sizeof(T) == 0, "no cache item of this type");
    }
    // Hands what was gathered to the sink.
    void flush()
    {
        // Without a sink nothing may be dropped, since out itself is the result.
        if (!sink_) return;
        if (!sinkFailed && used_ > 0) sinkFailed = !sink_(out_.data(), used_);
        // Emptied even after the sink has failed, so memory stays bounded while the remaining
        // items run through.
        used_ = 0;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    // Reserves n bytes and returns where to write them. The pointer holds only until the next
    // call, because growing can move the vector.
    uint8_t* room(std::size_t n)
    {
        // Doubling keeps the number of moves small; the 256 gives an empty vector its start, so a
        // first 2-byte item makes it 258 bytes.
        if (out_.size() - used_ < n) out_.resize(std::max(out_.size() * 2, used_ + n + 256));
        uint8_t* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void put(uint64_t v, int bytes)
    {
        uint8_t* p = room(static_cast<std::size_t>(bytes));
        // Low byte first whatever the machine's own order: 0x1234 in 2 bytes is written as 34 12.
        for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        handOn();
    }
    void handOn()
    {
        // Tested after the bytes are in place, so a chunk can exceed 64 KiB by the length of its
        // last text.
        if (sink_ && used_ >= kChunk) flush();
    }
    std::vector<uint8_t>& out_;
    Sink sink_;
    std::size_t used_ = 0;
};

// Takes items from bytes it does not own, which must outlive it. The first failure sticks: later
// loads give 0, false or an empty text, so a caller can read several items and test ok once.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : begin_(data), p_(data), end_(data + size) {}
    bool ok = true;
    std::string error;

    int16_t LoadInt() { return static_cast<int16_t>(get(2, "16-bit number")); }
    int32_t LoadLongInt() { return static_cast<int32_t>(get(4, "32-bit number")); }
    // Flags are FF FF or 00 00; anything else is damage.
    bool LoadBoolean()
    {
        const int16_t v = LoadInt();
        if (ok && v != -1 && v != 0) fail("flag neither FF FF nor 00 00");
        return v == -1;
    }
    double LoadDouble()
    {
        const uint64_t bits = get(8, "double");
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string LoadString()
    {
        const int16_t tag = LoadInt();
        if (ok && tag != kTextTag) fail("text item without tag 8");
        const uint16_t n = static_cast<uint16_t>(get(2, "text length"));
        if (!ok) return {};
        // Checked before the text is built, so a damaged length cannot make it read past the
        // buffer.
        if (static_cast<std::size_t>(end_ - p_) < n) {
            fail("text runs past the end");
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
    // Reads a stored field, the item's kind chosen by the field's type.
    template <class T>
    void item(T& v)
    {
        if constexpr (std::is_same_v<T, std::string>) v = LoadString();
        else if constexpr (std::is_same_v<T, bool>) v = LoadBoolean();
        else if constexpr (std::is_same_v<T, int16_t>) v = LoadInt();
        else if constexpr (std::is_same_v<T, int32_t>) v = LoadLongInt();
        else if constexpr (std::is_same_v<T, double>) v = LoadDouble();
        else static_assert(sizeof(T) == 0, "no cache item of this type");
    }
    bool atEnd() const { return p_ == end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    void fail(const std::string& what)
    {
        // Only the first failure is kept, as later ones follow from it. The position is where
        // reading stood by then: a wrong text tag at byte 0 is reported at byte 2, since the tag
        // has already been taken.
        if (ok) error = what + " at byte " + std::to_string(p_ - begin_);
        ok = false;
        // Leaves remaining() at 0, so nothing more can be read.
        p_ = end_;
    }

private:
    uint64_t get(int bytes, const char* what)
    {
        if (!ok) return 0;
        // Compares the distance left instead of moving p_ first, so the pointer does not pass the
        // end.
        if (end_ - p_ < bytes) {
            fail(std::string("file ends inside a ") + what);
            return 0;
        }
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift; an int could not be shifted by up to
        // 56.
        for (int i = 0; i < bytes; ++i) v |= uint64_t(p_[i]) << (8 * i);
        p_ += bytes;
        return v;
    }
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
};

// ---- the stored fields -----------------------------------------------------------

// The stored fields of each record, in file order. The writer, the reader
// and the size bounds of the reader all walk these lists, so a field is
// named once; the kind of its item follows from its type (std::string text,
// int16_t 16-bit, int32_t 32-bit, double, bool flag).
template <class Record>
struct CacheFields;

// The model settings.
template <>
struct CacheFields<Definitions> {
    // Changing the order or the type of an entry changes the layout for writer and reader
    // together, and cache files already on disk no longer match.
    static constexpr auto list = std::make_tuple(
        &Definitions::product_name, &Definitions::software_version, &Definitions::boot_version,
        &Definitions::def_param_file, &Definitions::measure, &Definitions::default_baud_rate,
        &Definitions::tvt_adjust, &Definitions::nr_of_points, &Definitions::nr_of_mA_outs,
        &Definitions::flash_support, &Definitions::product_type, &Definitions::input_device,
        &Definitions::shared_xdcr);
};

// A parameter; its option count and option blocks follow these items.
template <>
struct CacheFields<DynaControl> {
    static constexpr auto list = std::make_tuple(
        &DynaControl::name, &DynaControl::nr_of_points, &DynaControl::nr_of_marks, &DynaControl::description,
        &DynaControl::help, &DynaControl::helpcontextid, &DynaControl::units, &DynaControl::tabname,
        &DynaControl::autorefresh, &DynaControl::refresh_all, &DynaControl::mapPTM, &DynaControl::no_checkbox,
        &DynaControl::left, &DynaControl::top, &DynaControl::type, &DynaControl::cmbValue, &DynaControl::cmbMark,
        &DynaControl::txtValue, &DynaControl::cmbPoint, &DynaControl::lblDescription, &DynaControl::lblUnits,
        &DynaControl::chkAuto, &DynaControl::validation_type, &DynaControl::validation_string,
        &DynaControl::maximum, &DynaControl::minimum);
};

// One entry of a parameter's options, stored after that parameter's own fields and its option
// count.
template <>
struct CacheFields<OPTIONITEM> {
    static constexpr auto list = std::make_tuple(&OPTIONITEM::option, &OPTIONITEM::value);
};

// A page record; the decoder demands at least one of them.
template <>
struct CacheFields<FRAME> {
    static constexpr auto list = std::make_tuple(&FRAME::name, &FRAME::gic, &FRAME::git, &FRAME::gim);
};

// Pictures, like labels, may be absent: their count can be 0.
template <>
struct CacheFields<PICTUREINFO> {
    static constexpr auto list =
        std::make_tuple(&PICTUREINFO::frame_name, &PICTUREINFO::picture_file, &PICTUREINFO::left,
                        &PICTUREINFO::top, &PICTUREINFO::width, &PICTUREINFO::height);
};

template <>
struct CacheFields<LABELINFO> {
    static constexpr auto list =
        std::make_tuple(&LABELINFO::frame_name, &LABELINFO::text, &LABELINFO::font, &LABELINFO::colour,
                        &LABELINFO::left, &LABELINFO::top, &LABELINFO::width, &LABELINFO::height,
                        &LABELINFO::size);
};

// The stored fields of record through the writer's or the reader's item(),
// in file order.
template <class Items, class Record>
void fields(Items& items, Record& record)
{
    // The fold over the comma operator runs strictly left to right, which is what makes list order
    // file order. remove_const lets the writer pass const records and still find the same list.
    std::apply([&](auto... field) { (items.item(record.*field), ...); },
               CacheFields<std::remove_const_t<Record>>::list);
}

template <class Member>
struct FieldType;
// Takes the field's type out of a pointer to member: int16_t Record::* gives int16_t.
template <class Record, class T>
struct FieldType<T Record::*> {
    using type = T;
};

// The bytes of an item of type T at the least (an empty text).
template <class T>
constexpr std::size_t leastItemBytes()
{
    // An empty text still has its 2-byte tag and 2-byte length.
    if constexpr (std::is_same_v<T, std::string>) return 4;
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int16_t>) return 2;
    else if constexpr (std::is_same_v<T, int32_t>) return 4;
    else if constexpr (std::is_same_v<T, double>) return 8;
    else static_assert(sizeof(T) == 0, "no cache item of this type");
}

// The bytes the stored fields of a Record take at the least.
template <class Record>
constexpr std::size_t leastBytes()
{
    // Adds the least size of each listed field at compile time: two texts and a 16-bit number come
    // to 4 + 4 + 2 = 10.
    return std::apply(
        [](auto... field) { return (std::size_t{0} + ... + leastItemBytes<typename FieldType<decltype(field)>::type>()); },
        CacheFields<Record>::list);
}

constexpr std::size_t kCountBytes = 2;  // a 16-bit count before a list

// The items of the cache of defs, in file order, through w.
bool encodeItems(const Definitions& defs, Writer& w, std::string* error)
{
    fields(w, defs);

    // Counts are signed 16-bit, so 32767 is the limit; 32768 would be stored as -32768. Checked
    // before the casts below.
    if (defs.dc.size() > 0x7FFF || defs.fm.size() > 0x7FFF) {
        if (error) *error = "table too large for the cache";
        return false;
    }
    w.SaveInt(static_cast<int16_t>(defs.dc.size()));
    for (const DynaControl& d : defs.dc) {
        fields(w, d);
        if (d.options.size() > 0x7FFF) {
            if (error) *error = "option list too large for the cache";
            return false;
        }
        w.SaveInt(static_cast<int16_t>(d.options.size()));
        for (const OPTIONITEM& o : d.options) fields(w, o);
    }
    w.SaveInt(static_cast<int16_t>(defs.fm.size()));
    for (const FRAME& f : defs.fm) fields(w, f);
    w.SaveInt(defs.nr_of_pictures);
    // These lists count from 1. As many records are written as the stored count says, because the
    // decoder reads exactly that many.
    for (int i = 1; i <= defs.nr_of_pictures; ++i) {
        // A list shorter than its count stores empty records for the rest.
        static const PICTUREINFO kEmpty;
        fields(w, defs.pictures.valid(i) ? defs.pictures[i] : kEmpty);
    }
    w.SaveInt(defs.nr_of_labels);
    for (int i = 1; i <= defs.nr_of_labels; ++i) {
        static const LABELINFO kEmpty;
        fields(w, defs.labels.valid(i) ? defs.labels[i] : kEmpty);
    }
    // A text that was too long shows up only here, after all items have gone through the Writer.
    if (!w.ok && error) *error = w.error;
    return w.ok;
}

// No count may promise more blocks than the bytes left can hold, each block
// at its least (every text empty).
bool countFits(Reader& r, std::size_t count, std::size_t blockBytes, const char* what)
{
    // Guards the redim that follows: 30000 blocks of at least 10 bytes need 300000 bytes, so with
    // 1000 left the count is refused before memory is taken for it. After an earlier failure the
    // product is not even formed.
    if (r.ok && count * blockBytes > r.remaining()) r.fail(std::string(what) + " count larger than the file");
    return r.ok;
}

} // namespace

bool EncodeDefinitionCache(const Definitions& defs, std::vector<uint8_t>& out, std::string* error)
{
    // No sink, so out gathers everything; returning destroys w, which trims out to its final size.
    Writer w(out);
    return encodeItems(defs, w, error);
}

bool DecodeDefinitionCache(const uint8_t* data, std::size_t size, Definitions& defs, std::string* error)
{
    Reader r(data, size);
    Definitions in;  // filled completely before anything of defs changes
    fields(r, in);

    const int16_t n = r.LoadInt();
    // Has to come before the conversion to size_t, where a negative count would turn into a huge
    // one. countFits then sees the failure and skips the redim.
    if (r.ok && n <= 0) r.fail("parameter count not above 0");
    if (countFits(r, std::size_t(n), leastBytes<DynaControl>() + kCountBytes, "parameter")) in.redimParams(n);
    // r.ok in the loop condition matters: after a refused count the list was not sized, and
    // in.dc[i] must not be touched.
    for (int i = 1; r.ok && i <= n; ++i) {
        DynaControl& d = in.dc[i];
        fields(r, d);
        const int16_t k = r.LoadInt();
        if (r.ok && k < 0) r.fail("negative option count");
        // A parameter without options is valid; its list is then left as constructed.
        if (countFits(r, std::size_t(k), leastBytes<OPTIONITEM>(), "option") && k > 0) d.options.redim(k);
        for (int j = 1; r.ok && j <= k; ++j) fields(r, d.options[j]);
    }
    const int16_t f = r.LoadInt();
    if (r.ok && f <= 0) r.fail("page count not above 0");
    if (countFits(r, std::size_t(f), leastBytes<FRAME>(), "page")) in.fm.redim(f);
    for (int i = 1; r.ok && i <= f; ++i) fields(r, in.fm[i]);
    in.nr_of_pictures = r.LoadInt();
    // A count of 0 or less is accepted and means no records: nothing is sized and the loop below
    // does not run.
    if (r.ok && in.nr_of_pictures > 0 &&
        countFits(r, std::size_t(in.nr_of_pictures), leastBytes<PICTUREINFO>(), "picture"))
        in.pictures.redim(in.nr_of_pictures);
    for (int i = 1; r.ok && i <= in.nr_of_pictures; ++i) fields(r, in.pictures[i]);
    in.nr_of_labels = r.LoadInt();
    if (r.ok && in.nr_of_labels > 0 &&
        countFits(r, std::size_t(in.nr_of_labels), leastBytes<LABELINFO>(), "label"))
        in.labels.redim(in.nr_of_labels);
    for (int i = 1; r.ok && i <= in.nr_of_labels; ++i) fields(r, in.labels[i]);
    // Bytes left over mean the file does not follow this layout, even if each item looked right.
    if (r.ok && !r.atEnd()) r.fail("bytes after the last item");
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }

    // From here on nothing is refused, so defs gets the whole new model or, after a failure above,
    // none of it. The settings move over by the same list that read them.
    std::apply([&](auto... field) { ((defs.*field = std::move(in.*field)), ...); }, CacheFields<Definitions>::list);
    defs.dc = std::move(in.dc);
    defs.dc.reindex();
    defs.dc_factory = std::move(in.dc_factory);
    defs.fm = std::move(in.fm);
    defs.nr_of_pictures = in.nr_of_pictures;
    // With no pictures in the file the former list stays in defs, so nr_of_pictures, not the list,
    // says how many are in use. Labels work the same way.
    if (in.nr_of_pictures > 0) defs.pictures = std::move(in.pictures);
    defs.nr_of_labels = in.nr_of_labels;
    if (in.nr_of_labels > 0) defs.labels = std::move(in.labels);
    return true;
}

bool SaveBinFile(const std::string& TheCFGFileName, const Definitions& defs, std::string* error)
{
    const std::string bin = GetBINFileName(TheCFGFileName);
    if (bin.empty()) {
        if (error) *error = "the script's name does not end in .cfg";
        return false;
    }
    // Written beside the target under another name and renamed when complete, so a failed write
    // leaves an existing cache as it was.
    const std::string temp = bin + ".tmp";
    bool written = false;
    // Starts true so that a file that cannot be opened gets the "cannot write" message below.
    bool encoded = true;
    {
        // The inner block closes the stream before the file is renamed or removed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            // Declared ahead of w, whose destructor still resizes it.
            std::vector<uint8_t> chunk;
            Writer w(chunk, [&out](const uint8_t* data, std::size_t size) {
                out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
                return static_cast<bool>(out);
            });
            encoded = encodeItems(defs, w, error);
            // Passes on the last part, which did not fill a chunk; without it the file would lose
            // its end.
            w.flush();
            // Pushes the stream's own buffer out, so that a full disk is noticed before the rename
            // and not at closing.
            out.flush();
            written = encoded && !w.sinkFailed && static_cast<bool>(out);
        }
    }
    std::error_code ec;
    if (written) fs::rename(fs::path(temp), fs::path(bin), ec);
    if (!written || ec) {
        fs::remove(fs::path(temp), ec);
        // When encoding failed, encodeItems has already given the more exact reason, which must
        // not be overwritten.
        if (error && encoded) *error = "cannot write " + bin;
        return false;
    }
    return true;
}

// Takes the .bin name itself, unlike SaveBinFile, and does not compare ages; BINFileExists does
// that.
bool LoadBinFile(const std::string& TheBINFileName, Definitions& defs, std::string* error)
{
    // Opened at the end so that tellg gives the size.
    std::ifstream in(TheBINFileName, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = "cannot open " + TheBINFileName;
        return false;
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0u);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read shorter than the size fails the stream. An empty file passes here, and the decoder
    // refuses it at its first item.
    if (!in || size < 0) {
        if (error) *error = "cannot read " + TheBINFileName;
        return false;
    }
    return DecodeDefinitionCache(bytes.data(), bytes.size(), defs, error);
}

} // namespace kv

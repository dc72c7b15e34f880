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

namespace kv {

namespace fs = std::filesystem;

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
    seconds = std::chrono::floor<std::chrono::seconds>(d).count();
    return true;
}
} // namespace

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

constexpr int16_t kTextTag = 8;

// Appends items to out. With a sink, what was gathered is handed on whenever
// it reaches a chunk (and at flush()), so a large model's cache is written
// without being held whole in memory; without one, out ends holding all.
class Writer {
public:
    using Sink = std::function<bool(const uint8_t* data, std::size_t size)>;
    explicit Writer(std::vector<uint8_t>& out, Sink sink = {}) : out_(out), sink_(std::move(sink)) { out_.clear(); }
    ~Writer() { out_.resize(used_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    bool ok = true;
    std::string error;
    bool sinkFailed = false;  // the sink refused bytes; later ones are dropped

    void SaveInt(int16_t v) { put(static_cast<uint16_t>(v), 2); }
    void SaveLongInt(int32_t v) { put(static_cast<uint32_t>(v), 4); }
    void SaveBoolean(bool v) { SaveInt(v ? int16_t(-1) : int16_t(0)); }
    void SaveDouble(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits, 8);
    }
    void SaveString(const std::string& s)
    {
        if (s.size() > 0xFFFF) {
            ok = false;
            error = "text longer than 65535 bytes";
            return;
        }
        SaveInt(kTextTag);
        put(static_cast<uint16_t>(s.size()), 2);
        if (!s.empty()) std::memcpy(room(s.size()), s.data(), s.size());
        handOn();
    }
    // Hands what was gathered to the sink.
    void flush()
    {
        if (!sink_) return;
        if (!sinkFailed && used_ > 0) sinkFailed = !sink_(out_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    uint8_t* room(std::size_t n)
    {
        if (out_.size() - used_ < n) out_.resize(std::max(out_.size() * 2, used_ + n + 256));
        uint8_t* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void put(uint64_t v, int bytes)
    {
        uint8_t* p = room(static_cast<std::size_t>(bytes));
        for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        handOn();
    }
    void handOn()
    {
        if (sink_ && used_ >= kChunk) flush();
    }
    std::vector<uint8_t>& out_;
    Sink sink_;
    std::size_t used_ = 0;
};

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
        if (static_cast<std::size_t>(end_ - p_) < n) {
            fail("text runs past the end");
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
    bool atEnd() const { return p_ == end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    void fail(const std::string& what)
    {
        if (ok) error = what + " at byte " + std::to_string(p_ - begin_);
        ok = false;
        p_ = end_;
    }

private:
    uint64_t get(int bytes, const char* what)
    {
        if (!ok) return 0;
        if (end_ - p_ < bytes) {
            fail(std::string("file ends inside a ") + what);
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(p_[i]) << (8 * i);
        p_ += bytes;
        return v;
    }
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
};

} // namespace

namespace {

// The items of the cache of defs, in file order, through w.
bool encodeItems(const Definitions& defs, Writer& w, std::string* error)
{
    w.SaveString(defs.product_name);
    w.SaveString(defs.software_version);
    w.SaveString(defs.boot_version);
    w.SaveString(defs.def_param_file);
    w.SaveInt(defs.measure);
    w.SaveLongInt(defs.default_baud_rate);
    w.SaveInt(defs.tvt_adjust);
    w.SaveInt(defs.nr_of_points);
    w.SaveInt(defs.nr_of_mA_outs);
    w.SaveString(defs.flash_support);
    w.SaveString(defs.product_type);
    w.SaveString(defs.input_device);
    w.SaveInt(defs.shared_xdcr);

    if (defs.dc.size() > 0x7FFF || defs.fm.size() > 0x7FFF) {
        if (error) *error = "table too large for the cache";
        return false;
    }
    w.SaveInt(static_cast<int16_t>(defs.dc.size()));
    for (const DynaControl& d : defs.dc) {
        w.SaveString(d.name);
        w.SaveInt(d.nr_of_points);
        w.SaveInt(d.nr_of_marks);
        w.SaveString(d.description);
        w.SaveString(d.help);
        w.SaveLongInt(d.helpcontextid);
        w.SaveString(d.units);
        w.SaveString(d.tabname);
        w.SaveInt(d.autorefresh);
        w.SaveInt(d.refresh_all);
        w.SaveBoolean(d.mapPTM);
        w.SaveInt(d.no_checkbox);
        w.SaveInt(d.left);
        w.SaveInt(d.top);
        w.SaveInt(d.type);
        w.SaveInt(d.cmbValue);
        w.SaveInt(d.cmbMark);
        w.SaveInt(d.txtValue);
        w.SaveInt(d.cmbPoint);
        w.SaveInt(d.lblDescription);
        w.SaveInt(d.lblUnits);
        w.SaveInt(d.chkAuto);
        w.SaveInt(d.validation_type);
        w.SaveString(d.validation_string);
        w.SaveDouble(d.maximum);
        w.SaveDouble(d.minimum);
        if (d.options.size() > 0x7FFF) {
            if (error) *error = "option list too large for the cache";
            return false;
        }
        w.SaveInt(static_cast<int16_t>(d.options.size()));
        for (const OPTIONITEM& o : d.options) {
            w.SaveString(o.option);
            w.SaveInt(o.value);
        }
    }
    w.SaveInt(static_cast<int16_t>(defs.fm.size()));
    for (const FRAME& f : defs.fm) {
        w.SaveString(f.name);
        w.SaveString(f.gic);
        w.SaveInt(f.git);
        w.SaveInt(f.gim);
    }
    w.SaveInt(defs.nr_of_pictures);
    for (int i = 1; i <= defs.nr_of_pictures; ++i) {
        // A list shorter than its count stores empty records for the rest.
        const PICTUREINFO p = defs.pictures.valid(i) ? defs.pictures[i] : PICTUREINFO{};
        w.SaveString(p.frame_name);
        w.SaveString(p.picture_file);
        w.SaveInt(p.left);
        w.SaveInt(p.top);
        w.SaveInt(p.width);
        w.SaveInt(p.height);
    }
    w.SaveInt(defs.nr_of_labels);
    for (int i = 1; i <= defs.nr_of_labels; ++i) {
        const LABELINFO l = defs.labels.valid(i) ? defs.labels[i] : LABELINFO{};
        w.SaveString(l.frame_name);
        w.SaveString(l.text);
        w.SaveString(l.font);
        w.SaveString(l.colour);
        w.SaveInt(l.left);
        w.SaveInt(l.top);
        w.SaveInt(l.width);
        w.SaveInt(l.height);
        w.SaveInt(l.size);
    }
    if (!w.ok && error) *error = w.error;
    return w.ok;
}

} // namespace

bool EncodeDefinitionCache(const Definitions& defs, std::vector<uint8_t>& out, std::string* error)
{
    Writer w(out);
    return encodeItems(defs, w, error);
}

bool DecodeDefinitionCache(const uint8_t* data, std::size_t size, Definitions& defs, std::string* error)
{
    Reader r(data, size);
    Definitions in;  // filled completely before anything of defs changes
    in.product_name = r.LoadString();
    in.software_version = r.LoadString();
    in.boot_version = r.LoadString();
    in.def_param_file = r.LoadString();
    in.measure = r.LoadInt();
    in.default_baud_rate = r.LoadLongInt();
    in.tvt_adjust = r.LoadInt();
    in.nr_of_points = r.LoadInt();
    in.nr_of_mA_outs = r.LoadInt();
    in.flash_support = r.LoadString();
    in.product_type = r.LoadString();
    in.input_device = r.LoadString();
    in.shared_xdcr = r.LoadInt();

    const int16_t n = r.LoadInt();
    if (r.ok && n <= 0) r.fail("parameter count not above 0");
    // Each parameter block takes at least 76 bytes (an option block 6, a page
    // 12, a picture 16, a label 26): no count may promise more blocks than
    // the bytes left can hold.
    if (r.ok && static_cast<std::size_t>(n) * 76 > r.remaining()) r.fail("parameter count larger than the file");
    if (r.ok) in.redimParams(n);
    for (int i = 1; r.ok && i <= n; ++i) {
        DynaControl& d = in.dc[i];
        d.name = r.LoadString();
        d.nr_of_points = r.LoadInt();
        d.nr_of_marks = r.LoadInt();
        d.description = r.LoadString();
        d.help = r.LoadString();
        d.helpcontextid = r.LoadLongInt();
        d.units = r.LoadString();
        d.tabname = r.LoadString();
        d.autorefresh = r.LoadInt();
        d.refresh_all = r.LoadInt();
        d.mapPTM = r.LoadBoolean();
        d.no_checkbox = r.LoadInt();
        d.left = r.LoadInt();
        d.top = r.LoadInt();
        d.type = r.LoadInt();
        d.cmbValue = r.LoadInt();
        d.cmbMark = r.LoadInt();
        d.txtValue = r.LoadInt();
        d.cmbPoint = r.LoadInt();
        d.lblDescription = r.LoadInt();
        d.lblUnits = r.LoadInt();
        d.chkAuto = r.LoadInt();
        d.validation_type = r.LoadInt();
        d.validation_string = r.LoadString();
        d.maximum = r.LoadDouble();
        d.minimum = r.LoadDouble();
        const int16_t k = r.LoadInt();
        if (r.ok && k < 0) r.fail("negative option count");
        if (r.ok && static_cast<std::size_t>(k) * 6 > r.remaining()) r.fail("option count larger than the file");
        if (r.ok && k > 0) d.options.redim(k);
        for (int j = 1; r.ok && j <= k; ++j) {
            d.options[j].option = r.LoadString();
            d.options[j].value = r.LoadInt();
        }
    }
    const int16_t f = r.LoadInt();
    if (r.ok && f <= 0) r.fail("page count not above 0");
    if (r.ok && static_cast<std::size_t>(f) * 12 > r.remaining()) r.fail("page count larger than the file");
    if (r.ok) in.fm.redim(f);
    for (int i = 1; r.ok && i <= f; ++i) {
        in.fm[i].name = r.LoadString();
        in.fm[i].gic = r.LoadString();
        in.fm[i].git = r.LoadInt();
        in.fm[i].gim = r.LoadInt();
    }
    in.nr_of_pictures = r.LoadInt();
    if (r.ok && in.nr_of_pictures > 0) {
        if (static_cast<std::size_t>(in.nr_of_pictures) * 16 > r.remaining()) r.fail("picture count larger than the file");
        else in.pictures.redim(in.nr_of_pictures);
    }
    for (int i = 1; r.ok && i <= in.nr_of_pictures; ++i) {
        PICTUREINFO& p = in.pictures[i];
        p.frame_name = r.LoadString();
        p.picture_file = r.LoadString();
        p.left = r.LoadInt();
        p.top = r.LoadInt();
        p.width = r.LoadInt();
        p.height = r.LoadInt();
    }
    in.nr_of_labels = r.LoadInt();
    if (r.ok && in.nr_of_labels > 0) {
        if (static_cast<std::size_t>(in.nr_of_labels) * 26 > r.remaining()) r.fail("label count larger than the file");
        else in.labels.redim(in.nr_of_labels);
    }
    for (int i = 1; r.ok && i <= in.nr_of_labels; ++i) {
        LABELINFO& l = in.labels[i];
        l.frame_name = r.LoadString();
        l.text = r.LoadString();
        l.font = r.LoadString();
        l.colour = r.LoadString();
        l.left = r.LoadInt();
        l.top = r.LoadInt();
        l.width = r.LoadInt();
        l.height = r.LoadInt();
        l.size = r.LoadInt();
    }
    if (r.ok && !r.atEnd()) r.fail("bytes after the last item");
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }

    defs.product_name = std::move(in.product_name);
    defs.software_version = std::move(in.software_version);
    defs.boot_version = std::move(in.boot_version);
    defs.def_param_file = std::move(in.def_param_file);
    defs.measure = in.measure;
    defs.default_baud_rate = in.default_baud_rate;
    defs.tvt_adjust = in.tvt_adjust;
    defs.nr_of_points = in.nr_of_points;
    defs.nr_of_mA_outs = in.nr_of_mA_outs;
    defs.flash_support = std::move(in.flash_support);
    defs.product_type = std::move(in.product_type);
    defs.input_device = std::move(in.input_device);
    defs.shared_xdcr = in.shared_xdcr;
    defs.dc = std::move(in.dc);
    defs.dc.reindex();
    defs.dc_factory = std::move(in.dc_factory);
    defs.fm = std::move(in.fm);
    defs.nr_of_pictures = in.nr_of_pictures;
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
    const std::string temp = bin + ".tmp";
    bool written = false;
    bool encoded = true;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            std::vector<uint8_t> chunk;
            Writer w(chunk, [&out](const uint8_t* data, std::size_t size) {
                out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
                return static_cast<bool>(out);
            });
            encoded = encodeItems(defs, w, error);
            w.flush();
            out.flush();
            written = encoded && !w.sinkFailed && static_cast<bool>(out);
        }
    }
    std::error_code ec;
    if (written) fs::rename(fs::path(temp), fs::path(bin), ec);
    if (!written || ec) {
        fs::remove(fs::path(temp), ec);
        if (error && encoded) *error = "cannot write " + bin;
        return false;
    }
    return true;
}

bool LoadBinFile(const std::string& TheBINFileName, Definitions& defs, std::string* error)
{
    std::ifstream in(TheBINFileName, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = "cannot open " + TheBINFileName;
        return false;
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0u);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || size < 0) {
        if (error) *error = "cannot read " + TheBINFileName;
        return false;
    }
    return DecodeDefinitionCache(bytes.data(), bytes.size(), defs, error);
}

} // namespace kv

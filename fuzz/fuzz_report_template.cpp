// Report templates (.rpt). Checked against a reader of the template's
// entries written here on its own (for texts of plain ASCII, where the
// program's text handling and this one's agree on blanks and letters):
// lines split at LF and trimmed; empty lines and lines starting with ";" or
// "#" skipped; every other line "key=value" with a non-empty key (letter
// case ignored): query, title, header (one line each, in order),
// orientation ("landscape" in any case, else portrait) and column
// "heading|name[|width]" (name of letters, digits and "_", kept in capitals;
// width a whole number 0..100); anything else refuses the template, as does
// a query that names no report view or a template without columns. The
// template read must equal the one this reader gives; a refused one must
// say why.
#include "FuzzSupport.h"

#include <ReportDatabase.h>
#include <ReportTemplate.h>

#include <cctype>
#include <optional>
#include <vector>

using namespace kv::rpt;

namespace {

std::string trimmed(std::string s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && space(s[b])) ++b;
    return s.substr(b);
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Column {
    std::string heading, field;
    int width = 0;
};
struct Template {
    std::string query, title;
    std::vector<std::string> header;
    std::vector<Column> columns;
    bool landscape = false;
};

std::optional<int> wholeNumber(const std::string& t)
{
    if (t.empty()) return std::nullopt;
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    // Leading zeros do not change the number ("0006" is 6).
    std::size_t first = i;
    while (first + 1 < t.size() && t[first] == '0') ++first;
    if (t.size() - first > 9) return std::nullopt;  // past 100 anyway
    const int n = std::stoi(t.substr(first));
    return t[0] == '-' ? -n : n;
}

std::optional<Template> readTemplate(const std::string& bytes)
{
    Template t;
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        const std::size_t lf = bytes.find('\n', begin);
        const std::string line = trimmed(bytes.substr(begin, lf == std::string::npos ? std::string::npos : lf - begin));
        begin = lf == std::string::npos ? bytes.size() + 1 : lf + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) return std::nullopt;
        const std::string key = lower(trimmed(line.substr(0, eq)));
        const std::string value = trimmed(line.substr(eq + 1));
        if (key == "query") t.query = value;
        else if (key == "title") t.title = value;
        else if (key == "header") t.header.push_back(value);
        else if (key == "orientation") t.landscape = lower(value) == "landscape";
        else if (key == "column") {
            std::vector<std::string> parts;
            std::size_t at = 0;
            for (;;) {
                const std::size_t bar = value.find('|', at);
                parts.push_back(value.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
            if (parts.size() < 2) return std::nullopt;
            Column c{trimmed(parts[0]), trimmed(parts[1]), 0};
            if (c.field.empty()) return std::nullopt;
            for (char ch : c.field)
                if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return std::nullopt;
            for (char& ch : c.field) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (parts.size() > 2) {
                const auto w = wholeNumber(trimmed(parts[2]));
                if (!w || *w < 0 || *w > 100) return std::nullopt;
                c.width = *w;
            }
            t.columns.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    bool view = false;
    for (const char* v : {kViewMemory, kViewFactory, kViewFile, kViewFileComparison, kViewFactoryComparison})
        view |= t.query == v;
    if (!view || t.columns.empty()) return std::nullopt;
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TemplateParseResult r = ParseReportTemplate(bytes);
    KV_FUZZ_CHECK(r.report.has_value() || !r.error.isEmpty());
    if (r.report) {
        KV_FUZZ_CHECK(!r.report->columns.empty());
        for (const ReportColumn& c : r.report->columns)
            KV_FUZZ_CHECK(c.widthPercent >= 0 && c.widthPercent <= 100 && !c.field.isEmpty());
    }
    for (unsigned char c : bytes)
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return 0;
    const auto want = readTemplate(bytes);
    KV_FUZZ_CHECK(r.report.has_value() == want.has_value());
    if (!want) return 0;
    const ReportTemplate& got = *r.report;
    KV_FUZZ_CHECK(got.query.toStdString() == want->query);
    KV_FUZZ_CHECK(got.title.toStdString() == want->title);
    KV_FUZZ_CHECK(got.landscape == want->landscape);
    KV_FUZZ_CHECK(got.headerLines.size() == static_cast<qsizetype>(want->header.size()));
    for (std::size_t k = 0; k < want->header.size(); ++k)
        KV_FUZZ_CHECK(got.headerLines[static_cast<qsizetype>(k)].toStdString() == want->header[k]);
    KV_FUZZ_CHECK(got.columns.size() == want->columns.size());
    for (std::size_t k = 0; k < want->columns.size(); ++k) {
        KV_FUZZ_CHECK(got.columns[k].heading.toStdString() == want->columns[k].heading);
        KV_FUZZ_CHECK(got.columns[k].field.toStdString() == want->columns[k].field);
        KV_FUZZ_CHECK(got.columns[k].widthPercent == want->columns[k].width);
    }
    return 0;
}

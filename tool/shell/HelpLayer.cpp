/*
 * Turns a help file name into a page on disk and hands its file URL to the opener callback. Both
 * show calls go through open(), which has pageFor() search the folder anew each time, so a page
 * added while the program runs is found. A missing page, an empty opener and an opener that
 * returns false all end in the same status message and a false result.
 */
#include "HelpLayer.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kv::shell {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string baseName(const std::string& helpFileName) {
    // Only the file name counts: a help name never leads out of the program folder.
    std::string name = std::filesystem::path(helpFileName).filename().string();
    // The last dot ends the base: "a.b.hlp" gives "a.b", and ".hlp" gives an empty base, which
    // pageFor() turns down.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    const std::string wanted = lower(name);
    // With the error_code overloads a missing or unreadable folder does not throw here; the loop
    // ends and the file counts as not found.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (lower(it->path().filename().string()) == wanted) return it->path();
    }
    return std::nullopt;
}

HelpLayer::HelpLayer(std::filesystem::path programDir, Opener opener, StatusSink status)
    : dir_(std::move(programDir)), opener_(std::move(opener)), status_(std::move(status)) {}

std::optional<std::filesystem::path> HelpLayer::pageFor(const std::string& helpFileName) const {
    const std::string base = baseName(helpFileName);
    if (base.empty()) return std::nullopt;
    // The order decides when both pages are installed: ".html" wins over ".htm".
    for (const char* ext : {".html", ".htm"})
        if (auto p = findFileNoCase(dir_, base + ext)) return p;
    return std::nullopt;
}

std::string HelpLayer::notInstalledMessage(const std::string& helpFileName) {
    return "No help is installed for " + std::filesystem::path(helpFileName).filename().string() + ".";
}

bool HelpLayer::open(const std::string& helpFileName, const std::string& fragment) {
    const auto page = pageFor(helpFileName);
    if (page && opener_) {
        std::string url = "file://" + std::filesystem::absolute(*page).string();
        if (!fragment.empty()) url += "#" + fragment;
        if (opener_(url)) return true;
    }
    if (status_) status_(notInstalledMessage(helpFileName));
    return false;
}

bool HelpLayer::showContents(const std::string& helpFileName) { return open(helpFileName, ""); }

bool HelpLayer::showContext(const std::string& helpFileName, int contextId) {
    return open(helpFileName, "context-" + std::to_string(contextId));
}

} // namespace kv::shell

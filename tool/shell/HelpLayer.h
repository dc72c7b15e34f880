#pragma once
// In place of the Windows help engine: a help file name ("kv.hlp", the
// model's "xyz.hlp") and a context id resolve to an HTML page of the same
// base name beside the program ("kv.html" or "kv.htm", file names compared
// without regard to case). When no page is installed the status bar says so.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv::shell {

class HelpLayer {
public:
    // Opens a URL (file:// with an optional #fragment); true when opened.
    using Opener = std::function<bool(const std::string& url)>;
    using StatusSink = std::function<void(const std::string& message)>;

    HelpLayer(std::filesystem::path programDir, Opener opener, StatusSink status);

    // The application's current help file (name only, in the program dir).
    void setHelpFile(const std::string& fileName) { helpFile_ = fileName; }
    const std::string& helpFile() const { return helpFile_; }

    // The installed page for a help file name, if any.
    std::optional<std::filesystem::path> pageFor(const std::string& helpFileName) const;
    // Contents page; true when a page was opened.
    bool showContents(const std::string& helpFileName);
    // One context id ("#context-<id>" in the page); true when opened.
    bool showContext(const std::string& helpFileName, int contextId);

    static std::string notInstalledMessage(const std::string& helpFileName);

private:
    bool open(const std::string& helpFileName, const std::string& fragment);

    std::filesystem::path dir_;
    Opener opener_;
    StatusSink status_;
    std::string helpFile_ = "kv.hlp";
};

// Finds a file in dir whose name equals name without regard to ASCII case.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, const std::string& name);

} // namespace kv::shell

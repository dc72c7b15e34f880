// Every command in a code block of README.md still works as written: the
// scripts and programs it starts exist, the options it gives them are in the
// program's --help, the variables it sets are read by the script, and the
// files it names are in the repository or the program directory.
//
// A command line is split at &&, ||, ;, | and >; "NAME=value" words in
// front are variables. Paths: build*/bin/X is X in the program directory
// (any build folder holds the same programs), other relative paths with a
// "/" are in the repository, except other build*/ paths (outputs);
// absolute paths are the reader's own files and are not checked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KV_SOURCE_DIR;
const fs::path kProgramDir = KV_BUILD_PROGRAM_DIR;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The lines of every code block: indented by four blanks (inside a list item,
// by four more than the item's text) or fenced with ```.
std::vector<std::string> codeLines(const std::string& markdown) {
    std::vector<std::string> out;
    std::istringstream in(markdown);
    std::string line, pending;
    bool fenced = false, previousBlank = true, inBlock = false;
    std::size_t blockIndent = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t indent = line.find_first_not_of(' ');
        const bool blank = indent == std::string::npos;
        if (!blank && line.compare(indent, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        std::string code;
        bool isCode = false;
        if (fenced) {
            code = blank ? "" : line.substr(indent);
            isCode = true;
        } else if (!blank && (inBlock ? indent >= blockIndent : previousBlank && indent >= 4 &&
                                                                  line.compare(indent, 2, "- ") != 0 &&
                                                                  !std::isdigit(static_cast<unsigned char>(line[indent])))) {
            if (!inBlock) blockIndent = indent;
            inBlock = true;
            code = line.substr(blockIndent);
            isCode = true;
        }
        if (blank && !fenced) {
            // A block goes on over a blank line only when code follows; the
            // next non-blank line decides (an indented line continues it).
            previousBlank = true;
            continue;
        }
        if (!isCode) inBlock = false;
        previousBlank = false;
        if (!isCode) continue;
        // A trailing backslash continues the command on the next line.
        if (!code.empty() && code.back() == '\\') {
            if (!pending.empty()) code.erase(0, code.find_first_not_of(' '));
            pending += code.substr(0, code.size() - 1);
            if (pending.back() != ' ') pending += ' ';
            continue;
        }
        if (!pending.empty()) code.erase(0, code.find_first_not_of(' '));
        out.push_back(pending + code);
        pending.clear();
    }
    return out;
}

struct Word {
    std::string text;
    bool redirectTarget = false;
};

// Shell-like words of one command line, split into commands at the control
// operators; quotes are removed, a word after > or < is marked.
std::vector<std::vector<Word>> commands(const std::string& line) {
    std::vector<std::vector<Word>> out(1);
    std::string word;
    bool inWord = false, redirect = false;
    auto finish = [&] {
        if (inWord) out.back().push_back({word, redirect});
        if (inWord) redirect = false;
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = line.find(c, i + 1);
            word += line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            inWord = true;
            if (close == std::string::npos) break;
            i = close;
        } else if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '&' || c == '|' || c == ';') {
            // &&, ||, ;, | and a trailing & all end the command.
            finish();
            if (i + 1 < line.size() && line[i + 1] == c) ++i;
            out.emplace_back();
        } else if (c == '>' || c == '<') {
            finish();
            if (i + 1 < line.size() && line[i + 1] == '>') ++i;
            redirect = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    finish();
    std::vector<std::vector<Word>> nonEmpty;
    for (auto& cmd : out)
        if (!cmd.empty()) nonEmpty.push_back(std::move(cmd));
    return nonEmpty;
}

bool isAssignment(const std::string& w) { return std::regex_match(w, std::regex("[A-Z_][A-Z0-9_]*=.*")); }

bool isBuildPath(const std::string& p) { return p.rfind("build", 0) == 0 && p.find('/') != std::string::npos; }

// A word that names a file: only file-name characters, at least one "/".
bool looksLikePath(const std::string& w) {
    return w.find('/') != std::string::npos && std::regex_match(w, std::regex("[A-Za-z0-9._/+-]+"));
}

// build/bin/kv_sim, build-release/bin/bench_reports: a file of the program
// directory, or nothing when the path is another build output.
std::optional<fs::path> inProgramDir(const std::string& p) {
    static const std::regex binPath("build[^/]*/bin(/(.*))?");
    std::smatch m;
    if (!std::regex_match(p, m, binPath)) return std::nullopt;
    return m[2].str().empty() ? kProgramDir : kProgramDir / m[2].str();
}

class Checker {
public:
    // Failures, one line each.
    std::vector<std::string> problems;

    void checkLine(const std::string& line) {
        fs::path cwd;  // set by "cd build*/bin"
        for (const auto& cmd : commands(line)) checkCommand(line, cmd, cwd);
    }

private:
    std::map<std::string, std::set<std::string>> helpOptions_;

    void fail(const std::string& line, const std::string& why) { problems.push_back(why + "   in: " + line); }

    // Where a path of the README lies; nullopt when it is not checked.
    std::optional<fs::path> resolve(const std::string& p, const fs::path& cwd) const {
        if (p.empty() || p[0] == '/' || p[0] == '$' || p[0] == '-') return std::nullopt;
        if (p.rfind("./", 0) == 0) return (cwd.empty() ? kSource : cwd) / p.substr(2);
        if (auto bin = inProgramDir(p)) return bin;
        if (isBuildPath(p)) return std::nullopt;  // another build output
        if (!looksLikePath(p)) return std::nullopt;
        return kSource / p;
    }

    // The options a program's --help names.
    const std::set<std::string>& optionsOf(const fs::path& program) {
        auto it = helpOptions_.find(program.string());
        if (it != helpOptions_.end()) return it->second;
        static int argc = 1;
        static char name[] = "readme_commands_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // QProcess needs one
        QProcess p;
        p.setProgram(QString::fromStdString(program.string()));
        p.setArguments({QStringLiteral("--help")});
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        std::set<std::string> options;
        if (p.waitForFinished(20000)) {
            const std::string help = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
            const std::regex option("--[a-z][a-z0-9_-]*");
            for (auto i = std::sregex_iterator(help.begin(), help.end(), option); i != std::sregex_iterator(); ++i)
                options.insert(i->str());
        } else {
            p.kill();
            p.waitForFinished(1000);
        }
        return helpOptions_[program.string()] = options;
    }

    // The script and the project scripts it names.
    std::string scriptText(const fs::path& script) const {
        std::string text = readText(script);
        const std::regex named("scripts/[a-z_]+\\.sh");
        const std::string own = text;
        for (auto i = std::sregex_iterator(own.begin(), own.end(), named); i != std::sregex_iterator(); ++i)
            text += readText(kSource / i->str());
        return text;
    }

    void checkVariable(const std::string& line, const std::string& assignment, const std::string& script) {
        const std::string name = assignment.substr(0, assignment.find('='));
        if (name.rfind("QT_", 0) == 0) return;  // read by Qt itself
        if (script.find(name) == std::string::npos) {
            fail(line, "the script does not read " + name);
            return;
        }
        if (name == "FUZZ_TARGETS") {
            std::istringstream targets(assignment.substr(name.size() + 1));
            for (std::string t; targets >> t;)
                if (!fs::exists(kSource / "fuzz" / (t + ".cpp"))) fail(line, "no fuzz target " + t);
        }
    }

    void checkCommand(const std::string& line, const std::vector<Word>& cmd, fs::path& cwd) {
        std::size_t i = 0;
        std::vector<std::string> assignments;
        while (i < cmd.size() && isAssignment(cmd[i].text)) assignments.push_back(cmd[i++].text);
        if (i == cmd.size()) return;
        std::string program = cmd[i++].text;
        if (program == "cd") {
            if (i < cmd.size()) {
                if (auto bin = inProgramDir(cmd[i].text)) cwd = *bin;
                else if (auto p = resolve(cmd[i].text, cwd)) cwd = *p;
            }
            return;
        }
        if (program == "bash" && i < cmd.size() && !cmd[i].redirectTarget) program = cmd[i++].text;

        const auto where = resolve(program, cwd);
        const bool projectScript = where && where->extension() == ".sh";
        const bool projectProgram = where && !projectScript;
        if (where && !fs::exists(*where)) {
            const bool unbuiltBenchmark = !KV_BENCHMARKS_BUILT && where->filename().string().rfind("bench_", 0) == 0;
            if (!unbuiltBenchmark) fail(line, "no such script or program: " + program);
            return;
        }
        if (where && ::access(where->c_str(), X_OK) != 0) fail(line, "not executable: " + program);
        const std::string script = projectScript ? scriptText(*where) : std::string();
        for (const auto& a : assignments)
            if (projectScript) checkVariable(line, a, script);

        for (; i < cmd.size(); ++i) {
            const Word& w = cmd[i];
            if (w.redirectTarget) continue;  // what the command writes
            if (projectScript && isAssignment(w.text)) {
                checkVariable(line, w.text, script);
                continue;
            }
            if (w.text.rfind("--", 0) == 0 && w.text.size() > 2) {
                if (!projectProgram) continue;  // another program's own options
                const std::string option = w.text.substr(0, w.text.find('='));
                if (!optionsOf(*where).count(option))
                    fail(line, program + " --help does not list " + option);
                continue;
            }
            if (w.text.rfind("-", 0) == 0) continue;
            if (const auto p = resolve(w.text, cwd); p && !fs::exists(*p)) fail(line, "no such file: " + w.text);
        }
    }
};

} // namespace

TEST(Readme, EveryCommandNamesWhatExists) {
    const std::string readme = readText(kSource / "README.md");
    ASSERT_FALSE(readme.empty());
    const auto lines = codeLines(readme);
    ASSERT_GE(lines.size(), 10u) << "the code blocks were not found";
    Checker checker;
    for (const auto& line : lines) checker.checkLine(line);
    std::string all;
    for (const auto& p : checker.problems) all += p + "\n";
    EXPECT_TRUE(checker.problems.empty()) << all;
}

// The checker itself: a README naming what is gone is caught.
TEST(Readme, CheckerCatchesWhatIsGone) {
    struct Case {
        const char* line;
        const char* problem;  // part of the one problem expected; "" for none
    };
    const Case cases[] = {
        {"scripts/test.sh", ""},
        {"scripts/tset.sh", "no such script"},
        {"JOBS=6 scripts/test.sh", ""},
        {"JOSB=6 scripts/test.sh", "does not read JOSB"},
        {"scripts/test.sh SANITISE=1", "does not read SANITISE"},
        {"BUILD_DIR=$PWD/build-release bash scripts/build.sh", ""},
        {"FUZZ_TARGETS=\"fuzz_products fuzz_nothing\" scripts/fuzz.sh 5", "no fuzz target fuzz_nothing"},
        {"build/bin/kv_sim --definition build/bin/rht300.cfg --link /tmp/x", ""},
        {"build/bin/kv_sim --definitions build/bin/rht300.cfg", "does not list --definitions"},
        {"build/bin/kv_sim --definition build/bin/rht301.cfg", "no such file: build/bin/rht301.cfg"},
        {"build/bin/kv_simulator --help", "no such script or program"},
        {"build/bin/kv_modbus_sim --link /tmp/m --image /tmp/i.BSR", ""},
        {"printf 'x' > build/bin/KavelinPlus_150.ini", ""},
        {"cat data/nothing.prm", "no such file: data/nothing.prm"},
        {"cd build-release/bin && ./kv_sim --help", ""},
        {"cd build-release/bin && ./bench_nothing", "no such script or program"},
        {"cmake --graphviz=build/deps.dot build && dot -Tsvg build/deps.dot -o build/deps.svg", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Checker checker;
        checker.checkLine(c.line);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(checker.problems.empty()) << checker.problems.front();
        } else {
            ASSERT_EQ(checker.problems.size(), 1u);
            EXPECT_NE(checker.problems.front().find(c.problem), std::string::npos) << checker.problems.front();
        }
    }
}

TEST(Readme, CodeBlocksAreFoundInListsAndFences) {
    const std::string md =
        "Text\n\n    scripts/run.sh\n    scripts/test.sh\n\n1. Step:\n\n       build/bin/kv_sim \\\n"
        "         --help\n\n   More text\n    not code: follows text\n\n```\nscripts/fuzz.sh 5\n```\n"
        "- item\n\n      scripts/build.sh\n";
    EXPECT_EQ(codeLines(md), (std::vector<std::string>{"scripts/run.sh", "scripts/test.sh",
                                                       "build/bin/kv_sim --help", "scripts/fuzz.sh 5",
                                                       "scripts/build.sh"}));
}

// A change of the length units off-line, as the user makes it on the sample
// level model: a parameter file loaded, the units picked in the "P005" list
// of the parameter editor, "Save Parameters to File . . ." after each pick.
// The saved bytes are compared with what the conversion rule gives, worked
// out here on its own:
//  - the value text read as the single-precision number nearest to it;
//  - the factor of the pair (old units, new units), the single-precision
//    number nearest to the decimal of the factor table;
//  - their product rounded to single precision;
//  - that number's exact binary value written with three decimals, a half
//    rounded away from zero, at least one digit before the point, a minus
//    before a negative value ("###0.000").
// A text that is not a number keeps its text; every length parameter takes
// the new units. The chains visit every ordered pair of the five units, and
// the values include ones whose product lies just beside a half of the last
// decimal, where a product worked out in double precision (or the value not
// first rounded to single precision) shows another last digit.
#include "ShellAppFixture.h"

#include "ParamFiles.h"
#include "ShellParameterEditor.h"
#include "views/EditorWindow.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

using shelltest::ShellAppFixture;
namespace fs = std::filesystem;

namespace {

const char* const kUnits[] = {"m", "cm", "mm", "ft", "in"};

// The factor table, from units (row) to units (column), as decimals.
const char* const kFactorText[5][5] = {
    {"1", "100", "1000", "3.28084", "39.37008"},
    {"0.01", "1", "10", "0.0328084", "0.39370078"},
    {"0.001", "0.1", "1", "0.0032808399", "0.03937008"},
    {"0.3048", "30.48", "304.8", "1", "12"},
    {"0.0254", "2.54", "25.4", "0.0833333", "1"},
};

int unitIndex(const std::string& u) {
    for (int k = 0; k < 5; ++k)
        if (u == kUnits[k]) return k;
    return -1;
}

float factor(const std::string& from, const std::string& to) {
    return std::strtof(kFactorText[unitIndex(from)][unitIndex(to)], nullptr);
}

// A plain decimal number: optional sign, digits, optional point and digits.
bool readsAsNumber(const std::string& t, float& out) {
    std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    const std::string s = t.substr(b, e - b + 1);
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0, digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0 || i != s.size()) return false;
    out = std::strtof(s.c_str(), nullptr);  // the nearest single-precision number
    return true;
}

// "###0.000" of the exact value of f, a half away from zero.
std::string threeDecimals(float f) {
    int exp = 0;
    const double frac = std::frexp(static_cast<double>(std::fabs(f)), &exp);  // |f| = frac * 2^exp
    const auto mant = static_cast<unsigned __int128>(std::ldexp(frac, 24));   // exact: 24 bits
    exp -= 24;                                                               // |f| = mant * 2^exp
    unsigned __int128 thousandths = 0;
    if (exp >= 0) {
        thousandths = (mant << exp) * 1000;
    } else if (-exp < 100) {
        const unsigned __int128 num = mant * 1000, den = static_cast<unsigned __int128>(1) << (-exp);
        thousandths = num / den;
        if ((num % den) * 2 >= den) ++thousandths;
    }
    const auto whole = static_cast<unsigned long long>(thousandths / 1000);
    const auto part = static_cast<unsigned>(thousandths % 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%llu.%03u", (f < 0 && thousandths != 0) ? "-" : "", whole, part);
    return buf;
}

std::string pad(const std::string& s, std::size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

std::string le16(int v) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// A 44-byte record as the file layout gives it.
std::string record(const std::string& name, int point, int mark, const std::string& units, const std::string& value) {
    return pad(name, 20) + le16(point) + le16(mark) + pad(units, 10) + pad(value, 10);
}

struct Cell {
    std::string units, value;
};

} // namespace

class ShellUnitsChainTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    ShellAppFixture& fx() { return *fx_; }
    kv::Definitions& defs() { return fx_->app->defs(); }
    kv::editor::frmParams& editor() { return fx_->app->paramsEditor()->params(); }

    // The model's length parameters in table order, and every parameter's
    // factory units and value as the factory set holds them.
    std::vector<std::string> lengthParams_;
    std::vector<std::string> order_;
    std::map<std::string, Cell> factory_;

    void readFactorySet() {
        const std::string bytes = kvtest::readBytes(fx().programDir() / "rht300.fac");
        for (std::size_t at = 44; at + 44 <= bytes.size(); at += 44) {
            auto trimmed = [](std::string s) {
                while (!s.empty() && s.back() == ' ') s.pop_back();
                return s;
            };
            factory_[trimmed(bytes.substr(at, 20))] = {bytes.substr(at + 24, 10), trimmed(bytes.substr(at + 34, 10))};
        }
    }

    void pickUnits(const std::string& units) {
        const int p005 = kv::getdynactlbyname("P005", defs().dc);
        editor().ShowFrame(defs().dc[p005].tabname);
        QComboBox* list = editor().controls().cmbValue(defs().dc[p005].cmbValue);
        QVERIFY(list);
        const int at = list->findText(QString::fromStdString(units));
        QVERIFY(at >= 0);
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentIndex(at);
        emit list->activated(at);
        QCOMPARE(editor().values().curUnits(), units);
    }

    std::string save(const std::string& name) {
        const fs::path file = fx().programDir() / name;
        fx().ui.fileAnswers.push_back(file.string());
        fx().main()->barMain_Click("mnuSave");
        return kvtest::readBytes(file);
    }

    // One chain: the values loaded in metres, then each units of the chain
    // picked in turn and the set saved.
    void runChain(const std::vector<std::string>& values, const std::vector<std::string>& chain) {
        QCOMPARE(values.size(), lengthParams_.size());
        std::string file = record("RHT 300", 0, 0, "2.03", "");
        for (std::size_t k = 0; k < values.size(); ++k) file += record(lengthParams_[k], -1, -1, "m", values[k]);
        std::ofstream(fx().programDir() / "chain.prm", std::ios::binary | std::ios::trunc) << file;
        fx().ui.fileAnswers.push_back((fx().programDir() / "chain.prm").string());
        fx().main()->barMain_Click("mnuOpen");
        runChainFromMemory(values, chain);
    }

    // The chain on what memory holds now: the length parameters in metres
    // with these values.
    void runChainFromMemory(const std::vector<std::string>& values, const std::vector<std::string>& chain) {
        std::map<std::string, Cell> memory;
        for (std::size_t k = 0; k < values.size(); ++k) memory[lengthParams_[k]] = {"m", values[k]};
        QCOMPARE(chain.front(), std::string("m"));
        QCOMPARE(editor().values().curUnits(), std::string("m"));

        std::string units = "m";
        for (std::size_t step = 1; step < chain.size(); ++step) {
            const std::string to = chain[step];
            const float f = factor(units, to);
            for (auto& [name, cell] : memory) {
                float v = 0;
                if (readsAsNumber(cell.value, v)) cell.value = threeDecimals(v * f);
                cell.units = to;
            }
            pickUnits(to);
            units = to;

            // The file: the header, then in table order each value that is
            // not empty and differs from the factory set in value or units.
            std::string expected;
            for (const std::string& name : order_) {
                Cell c;
                if (memory.count(name)) c = memory[name];
                else if (name == "P005") c = {factory_[name].units, std::to_string(unitIndex(units) + 1)};
                else c = factory_[name];
                std::string trimmedUnits = c.units;
                while (!trimmedUnits.empty() && trimmedUnits.back() == ' ') trimmedUnits.pop_back();
                const Cell& fac = factory_[name];
                std::string facUnits = fac.units;
                while (!facUnits.empty() && facUnits.back() == ' ') facUnits.pop_back();
                if (c.value == fac.value && trimmedUnits == facUnits) continue;
                if (c.value.find_first_not_of(' ') == std::string::npos) continue;
                expected += record(name, -1, -1, c.units, c.value);
            }
            const std::string saved = save("chain_" + std::to_string(step) + ".prm");
            QCOMPARE(saved.size() % 44, std::size_t(0));
            QVERIFY(saved.size() >= 44);
            // Record by record, so that a failure names the value.
            std::vector<std::string> got, want;
            for (std::size_t at = 44; at < saved.size(); at += 44) got.push_back(saved.substr(at, 44));
            for (std::size_t at = 0; at < expected.size(); at += 44) want.push_back(expected.substr(at, 44));
            const std::string where = chain[step - 1] + " -> " + to;
            for (std::size_t k = 0; k < std::max(got.size(), want.size()); ++k) {
                const std::string g = k < got.size() ? got[k] : "(none)";
                const std::string w = k < want.size() ? want[k] : "(none)";
                QVERIFY2(g == w, qPrintable(QString::fromStdString(where + ": saved [" + g + "], rule [" + w + "]")));
            }
        }
        for (const auto& m : fx().ui.shown) qWarning("shown: %s", m.text.c_str());
        QVERIFY(fx().ui.shown.empty());
    }

    // A value typed into its box as the user types it: click, End, the old
    // text deleted, the keys, Enter.
    void typeInto(const std::string& name, const QString& text) {
        const int i = kv::getdynactlbyname(name, defs().dc);
        editor().ShowFrame(defs().dc[i].tabname);
        QLineEdit* box = editor().controls().txtValue(defs().dc[i].txtValue);
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_End);
        for (int k = 0; k < 25; ++k) QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        fx_->app->pump().waitFor(100);
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        QCOMPARE(fx().start("RHT 300"), kv::shell::ShellApplication::Outcome::Running);
        readFactorySet();
        lengthParams_.clear();
        order_.clear();
        for (int i = 1; i <= defs().dc.size(); ++i) {
            const kv::DynaControl& d = defs().dc[i];
            std::string u = d.units;
            while (!u.empty() && u.back() == ' ') u.pop_back();
            order_.push_back(d.name);
            if (unitIndex(u) >= 0) lengthParams_.push_back(d.name);
        }
        QCOMPARE(lengthParams_.size(), std::size_t(11));
    }
    void cleanup() { fx_.reset(); }

    // The oracle itself, on the figures worked out by hand.
    void theRuleOnKnownFigures() {
        QCOMPARE(threeDecimals(834.929f * 3.28084f), std::string("2739.269"));
        QCOMPARE(static_cast<double>(834.929f * 3.28084f), 2739.2685546875);
        QCOMPARE(threeDecimals(10.0f * 3.28084f), std::string("32.808"));
        QCOMPARE(threeDecimals(0.0625f), std::string("0.063"));
        QCOMPARE(threeDecimals(-0.0625f), std::string("-0.063"));
        QCOMPARE(threeDecimals(-0.0001f), std::string("0.000"));
        QCOMPARE(threeDecimals(12345678.0f), std::string("12345678.000"));
        QVERIFY(factor("mm", "ft") < std::strtof("0.00328084", nullptr));
    }

    // The chain of the report: 834.929 m turned to ft must end in 9.
    void theChainOfTheReport() {
        runChain({"834.929", "1", "10", "2.5", "7.25", "99.999", "0", "12.345", "abc", "", "-3.5"},
                 {"m", "ft", "m", "mm", "ft", "in", "ft"});
    }

    // The values typed into their boxes instead of loaded from a file.
    void typedValuesThroughTheChainOfTheReport() {
        const std::vector<std::string> values = {"834.929", "1", "10", "2.5", "7.25", "99.999", "0", "12.345", "3", "4", "-3.5"};
        // In range for every parameter that has one: P006/P007 (0..60), P010-P014 (0..99.999).
        std::vector<std::string> typed = {"7.929", "1", "10", "2.5", "7.25", "99.999", "0", "834.929", "12.345", "4", "3.5"};
        for (std::size_t k = 0; k < lengthParams_.size(); ++k) typeInto(lengthParams_[k], QString::fromStdString(typed[k]));
        for (std::size_t k = 0; k < lengthParams_.size(); ++k) {
            std::string v;
            defs().getparamvalue(lengthParams_[k], v, 1, 1);
            while (!v.empty() && v.back() == ' ') v.pop_back();
            QVERIFY2(v == typed[k], qPrintable(QString::fromStdString(lengthParams_[k] + ": stored [" + v + "] typed [" + typed[k] + "]")));
        }
        // The file holds what was typed: the chain then runs from it.
        const std::string saved = save("typed.prm");
        QVERIFY(saved.size() > 44);
        (void)values;
        runChainFromMemory(typed, {"m", "ft", "m", "mm", "ft", "in", "ft"});
    }

    // The units picked with the keyboard, as a user does without the mouse:
    // the list focused, then either its entries opened (Alt+Down), ft
    // reached with Down and taken with Enter, or Down pressed on the
    // closed list. An arrow key on the closed list picks each entry it
    // reaches, and each pick is a units change of its own: m -> cm -> mm
    // -> ft, each from the rounded values of the one before. The box shows,
    // and the file holds, what the rule gives for the picks made.
    void keyboardPickOfTheUnits_data() {
        QTest::addColumn<bool>("openList");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("entries opened, ft taken") << true << QStringList{"ft"} << "2739.269";
        QTest::newRow("closed list, three Down") << false << QStringList{"cm", "mm", "ft"} << "2739.268";
    }
    void keyboardPickOfTheUnits() {
        QFETCH(bool, openList);
        QFETCH(QStringList, picks);
        QFETCH(QString, shown);
        const std::string typed = "834.929";
        typeInto("P920", QString::fromStdString(typed));

        // The rule, pick by pick.
        float v = 0;
        QVERIFY(readsAsNumber(typed, v));
        std::string expected = typed, units = "m";
        for (const QString& to : picks) {
            QVERIFY(readsAsNumber(expected, v));
            expected = threeDecimals(v * factor(units, to.toStdString()));
            units = to.toStdString();
        }
        QCOMPARE(QString::fromStdString(expected), shown);  // the oracle agrees with the figures worked out by hand

        const int p005 = kv::getdynactlbyname("P005", defs().dc);
        editor().ShowFrame(defs().dc[p005].tabname);
        QComboBox* list = editor().controls().cmbValue(defs().dc[p005].cmbValue);
        QVERIFY(list);
        editor().window()->activateWindow();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentText(), QString("m"));
        if (openList) {
            QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY(list->view()->isVisible());
            for (int k = 0; k < 3; ++k) QTest::keyClick(list->view(), Qt::Key_Down);
            QTest::keyClick(list->view(), Qt::Key_Return);
            QTRY_VERIFY(!list->view()->isVisible());
        } else {
            for (const QString& to : picks) {
                QTest::keyClick(list, Qt::Key_Down);
                QCOMPARE(QString::fromStdString(editor().values().curUnits()), to);
            }
        }
        QCOMPARE(list->currentText(), QString("ft"));
        QCOMPARE(editor().values().curUnits(), std::string("ft"));

        // What the box shows on its page, and what the file holds.
        const int p920 = kv::getdynactlbyname("P920", defs().dc);
        editor().ShowFrame(defs().dc[p920].tabname);
        QLineEdit* box = editor().controls().txtValue(defs().dc[p920].txtValue);
        QVERIFY(box);
        QCOMPARE(box->text(), shown);
        const std::string saved = save("keyboard.prm");
        const std::string want = record("P920", -1, -1, "ft", expected);
        QVERIFY2(saved.find(want) != std::string::npos && (saved.find(want) - 44) % 44 == 0,
                 qPrintable(QString::fromStdString("no record [" + want + "] in the saved file")));
        for (const auto& m : fx().ui.shown) qWarning("shown: %s", m.text.c_str());
        QVERIFY(fx().ui.shown.empty());
    }

    // Every ordered pair of the five units, three sets of values.
    void everyPairOfUnits_data() {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("report value and plain ones")
            << QStringList{"834.929", "0", "1", "10", "-2.5", "12.345", "0.001", "99.999", "7.25", "x1", ""};
        // Products just beside a half of the last decimal.
        QTest::newRow("near halves")
            << QStringList{"1234.5675", "0.0005", "3.0485", "25.4005", "0.3125", "1.0625", "152.4", "0.0833",
                           "-834.929", "2.54", "39.37008"};
        QTest::newRow("large and small")
            << QStringList{"9999.999", "5000", "0.0015", "0.0025", "-0.0005", "60", "0.125", "3.281", "1.5", "-7.3125",
                           "0.0004"};
    }
    void everyPairOfUnits() {
        QFETCH(QStringList, values);
        std::vector<std::string> v;
        for (const QString& s : values) v.push_back(s.toStdString());
        // An Euler circuit of the complete graph on the five units.
        const std::vector<std::string> chain = {"m",  "cm", "m",  "mm", "m",  "ft", "m",  "in", "cm", "mm", "cm",
                                                "ft", "cm", "in", "mm", "ft", "mm", "in", "ft", "in", "m"};
        std::set<std::pair<std::string, std::string>> pairs;
        for (std::size_t k = 1; k < chain.size(); ++k) pairs.insert({chain[k - 1], chain[k]});
        QCOMPARE(pairs.size(), std::size_t(20));
        runChain(v, chain);
    }
};

QTEST_MAIN(ShellUnitsChainTest)
#include "shell_units_chain_test.moc"

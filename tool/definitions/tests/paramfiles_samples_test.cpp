// The sample models of data/: their checked-in factory sets load and match
// what the code writes, and a parameter set of every model survives a save
// and a load unchanged.
#include "ParamFilesTestSupport.h"

#include <FactorySets.h>
#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <UserInteraction.h>
#include <ScriptIniIndex.h>
#include <ScriptReader.h>

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// One product of the list. Besides labelling failures, the display name picks the record length of
// its parameter files, so it must be passed on exactly as read.
struct Sample {
    std::string displayName;
    fs::path cfg;
};

// Walks the keys prd1, prd2 and so on until one reads as empty, so a gap in the numbering ends the
// list. A product without a cfg1 entry is passed over, and the walk goes on.
std::vector<Sample> samples()
{
    std::vector<Sample> out;
    kv::ScriptIniIndex ini;
    const std::string products = (dataDir() / "products.dat").string();
    for (int i = 1;; ++i) {
        std::string name, cfg;
        if (kv::NReadIniString(ini, products, "Products", "prd" + std::to_string(i), name) == 0) break;
        if (kv::NReadIniString(ini, products, "Prod" + std::to_string(i), "cfg1", cfg) == 0) continue;
        out.push_back({name, dataDir() / cfg});
    }
    return out;
}

// One model with its script loaded. Members are built in the order declared, so defs, ui and host
// must stay above files, which is constructed from them.
struct Loaded {
    kv::Definitions defs;
    kv::ScriptedUserInteraction ui;
    kv::FakeParamFileHost host;
    kv::ParamFiles files{defs, ui, host};
    kv::ScriptIniIndex ini;

    explicit Loaded(const Sample& s)
    {
        // With a point as separator, loaded numbers can be compared directly with texts such as
        // "0.000".
        defs.decsep.win_dec_separator = ".";
        EXPECT_TRUE(kv::NLoadConfigFile(ini, s.cfg.string(), defs));
        files.setProductDisplayName(s.displayName);
    }
    // Usable once the constructor has run, because the file name comes from the loaded script.
    fs::path factorySet() const { return dataDir() / defs.def_param_file; }
};

} // namespace

TEST(ParamFilesSamples, EveryModelIsListedWithAFactorySet)
{
    const auto list = samples();
    // A fatal check: with an empty list the loops in these tests would pass without testing
    // anything.
    ASSERT_EQ(list.size(), 8u);
    for (const auto& s : list) {
        Loaded m(s);
        EXPECT_FALSE(m.defs.def_param_file.empty()) << s.displayName;
        EXPECT_TRUE(fs::is_regular_file(m.factorySet())) << m.factorySet();
    }
}

TEST(ParamFilesSamples, CheckedInFactorySetsLoadAndMatchTheCode)
{
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.displayName);
        Loaded m(s);
        const std::string fac = m.factorySet().string();
        ASSERT_EQ(m.files.LoadParams(fac), 1);
        EXPECT_TRUE(m.ui.shown.empty());
        // Name 20, point 2, mark 2 and units 10 make 34 bytes; the value adds 20 in the long form
        // and 10 in the short. A remainder would mean a cut record.
        const std::size_t len = s.displayName == "Sabrevane VQK500 Phase II" ? 54 : 44;
        EXPECT_EQ(fs::file_size(fac) % len, 0u);

        int filled = 0;
        for (int i = 1; i <= m.defs.dc.size(); ++i) {
            const kv::DynaControl& d = m.defs.dc[i];
            const kv::DynaControl& f = m.defs.dc_factory[i];
            std::string range;
            kv::NReadIniString(m.ini, s.cfg.string(), d.name, "values", range);
            const std::string expected = kv::SampleFactoryValue(d, range);
            for (int p = 1; p <= d.nr_of_points; ++p)
                for (int k = 1; k <= d.nr_of_marks; ++k) {
                    EXPECT_EQ(trimmed(f.values.get(p, k)), expected) << d.name << " " << p << "/" << k;
                    // Loading a factory set fills both tables, so the working cell must equal its
                    // factory twin, padding included.
                    EXPECT_EQ(d.values.get(p, k), f.values.get(p, k));
                    if (!expected.empty()) ++filled;
                }
            EXPECT_EQ(d.units, f.units) << d.name;
        }
        // Guards against a run in which nearly all expected values are empty and the comparisons
        // prove little.
        EXPECT_GT(filled, 10);

        // The file is what the code writes today.
        TempFolder dir;
        std::string error;
        const std::string again = dir.file("again.fac");
        ASSERT_TRUE(kv::WriteSampleFactorySet(s.cfg.string(), s.displayName, again, error)) << error;
        EXPECT_EQ(readBytes(again), readBytes(fac)) << "regenerate with kvdef-make-factory-sets";
    }
}

// Off-line, a set saved and loaded again is the same set, in skip mode (the
// file command) and in full mode (tmp.prm).
TEST(ParamFilesSamples, SaveAndLoadAgainIsIdenticalForEveryModel)
{
    for (const auto& s : samples()) {
        // Mode 1 writes every cell, mode 2 only those that differ from the factory table.
        for (const int16_t mode : {int16_t(1), int16_t(2)}) {
            SCOPED_TRACE(s.displayName + " mode " + std::to_string(mode));
            Loaded m(s);
            // The factory table must be filled first: cells that mode 2 leaves out of the file
            // come back from it on the later load.
            ASSERT_EQ(m.files.LoadParams(m.factorySet().string()), 1);
            // A name listed twice (a sample script has one) always finds its
            // first entry; leave such names out.
            auto unique = [&](int i) {
                for (int j = 1; j <= m.defs.dc.size(); ++j)
                    if (j != i && m.defs.dc[j].name == m.defs.dc[i].name) return false;
                return true;
            };
            // Change a spread of cells away from the factory values.
            int n = 0;
            for (int i = 1; i <= m.defs.dc.size(); ++i) {
                auto& d = m.defs.dc[i];
                // The counter moves only for type 1 entries with a unique name, and every third
                // one is changed. The first is n = 3, whose points get "3.1", "3.2" and so on in
                // their last mark.
                if (d.type != 1 || !unique(i) || ++n % 3 != 0) continue;
                for (int p = 1; p <= d.nr_of_points; ++p)
                    d.values.set(p, d.nr_of_marks, padded(std::to_string(n) + "." + std::to_string(p), 20));
            }
            const auto before = m.defs.dc;
            TempFolder dir;
            const std::string file = dir.file("set.prm");
            ASSERT_TRUE(m.files.SaveParams(file, mode));
            // Wipes values and units so that what is compared below must come from the file or the
            // factory table, not from leftovers.
            for (auto& d : m.defs.dc) {
                d.values.clear();
                d.units = "x";
            }
            ASSERT_EQ(m.files.LoadParams(file), 1);
            EXPECT_TRUE(m.ui.shown.empty());
            for (int i = 1; i <= before.size(); ++i) {
                if (!unique(i)) continue;
                EXPECT_EQ(m.defs.dc[i].values, before[i].values) << before[i].name;
                EXPECT_EQ(m.defs.dc[i].units, before[i].units) << before[i].name;
            }
        }
    }
}

// A validation list gives its first item. A range that includes zero gives zero with the range's
// decimals, so "0 99.99" yields "0.00"; "4 20" excludes zero and yields its lower bound. A plain
// number without a range stays empty.
TEST(ParamFilesSamples, FactoryValueRule)
{
    kv::DynaControl list = param("P001", 1, 1, "", 2);
    EXPECT_EQ(kv::SampleFactoryValue(list, ""), "1");
    kv::DynaControl number = param("P011", 1, 1);
    EXPECT_EQ(kv::SampleFactoryValue(number, "-99.999 99.999"), "0.000");
    EXPECT_EQ(kv::SampleFactoryValue(number, "4 20"), "4");
    EXPECT_EQ(kv::SampleFactoryValue(number, "0 99.99"), "0.00");
    EXPECT_EQ(kv::SampleFactoryValue(number, ""), "");
    number.validation_string = "ON,OFF,READ";
    EXPECT_EQ(kv::SampleFactoryValue(number, ""), "ON");
}

// The reference profile store and the display settings.
#include "EchoStreams.h"

#include <ErrorReporter.h>
#include <ReferenceStore.h>

#include <gtest/gtest.h>

using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Checks that the reference store keeps full copies of profiles in eight slots, 0 to 7. Profile
// builds a small valid profile whose entry, P0 data and text lines depend on the name, so
// different names give unequal profiles. SaveReference copies a profile into a slot and
// GetReference copies it out. An index outside the slots makes both return false, change nothing
// and leave an error report.
TVelmoraFile Profile(const std::string& name) {
    TVelmoraFile v;
    v.valid = true;
    AddEntry(v, "AA", name);
    MakeBlock(v.P0, Header(10, 3), name.substr(0, 3));
    v.lines[1] = "Date:  " + name;
    v.lines[6] = "Comment:" + name;
    v.linecount = 10;
    return v;
}

} // namespace

TEST(EchoReferenceStore, StartsEmptyAndFalse) {
    ReferenceStore s;
    EXPECT_EQ(s.ref_profiles.size(), 8u);
    for (const auto& r : s.ref_profiles) {
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.P0.datalen, 0);
        EXPECT_EQ(r.P2.datalen, 0);
        EXPECT_TRUE(r.lines[1].empty());
    }
    for (bool f : s.profile_shown) EXPECT_FALSE(f);
    for (bool f : s.tvt_shown) EXPECT_FALSE(f);
    EXPECT_FALSE(s.time_x_axis);
    EXPECT_FALSE(s.show_processed);
    EXPECT_EQ(s.ref_save_slot, 0);
}

TEST(EchoReferenceStore, CopiesAreIndependent) {
    ReferenceStore s;
    TVelmoraFile cur = Profile("first");
    ASSERT_TRUE(s.SaveReference(2, cur));
    cur = Profile("second");  // a new profile arrives
    EXPECT_EQ(s.ref_profiles[2], Profile("first"));
    s.ref_profiles[2].lines[6] = "Comment:edited";
    EXPECT_EQ(cur.lines[6], "Comment:second");

    ASSERT_TRUE(s.SaveReference(2, cur));
    EXPECT_EQ(s.ref_profiles[2], Profile("second"));  // only the second save remains

    ASSERT_TRUE(s.SaveReference(7, cur));  // slots 6 and 7 accept copies
    TVelmoraFile got = Profile("other");
    ASSERT_TRUE(s.GetReference(3, got));  // never filled
    // Reading an empty slot succeeds and overwrites the target with a default profile.
    EXPECT_EQ(got, TVelmoraFile{});
    ASSERT_TRUE(s.GetReference(7, got));
    EXPECT_EQ(got, cur);
}

TEST(EchoReferenceStore, IndexOutsideTheSlotsIsReported) {
    kv::ErrorReporter::setUserInteraction(nullptr);
    // -1 and 8 are the nearest indexes outside the slots.
    for (std::int16_t bad : {std::int16_t(-1), std::int16_t(8)}) {
        kv::ErrorReporter::clearHistory();
        ReferenceStore s;
        const ReferenceStore before = s;
        EXPECT_FALSE(s.SaveReference(bad, Profile("x")));
        TVelmoraFile target = Profile("kept");
        EXPECT_FALSE(s.GetReference(bad, target));
        // A refused read must not touch the caller's profile.
        EXPECT_EQ(target, Profile("kept"));
        EXPECT_EQ(s.ref_profiles, before.ref_profiles);
        // One report for each refused call, in call order. The history is cleared on every pass,
        // so the count starts at 0.
        ASSERT_EQ(kv::ErrorReporter::history().size(), 2u) << bad;
        EXPECT_NE(kv::ErrorReporter::history()[0].find("Sub SaveReference"), std::string::npos);
        EXPECT_NE(kv::ErrorReporter::history()[1].find("Sub GetReference"), std::string::npos);
    }
}

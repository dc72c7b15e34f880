// The descriptive text lines and the user information in them.
#include "EchoStreams.h"

#include <VelmoraText.h>

#include <gtest/gtest.h>

using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Builds fixed-width description lines from a small set of tag values and checks them column by
// column. SetUp fills the record and pins the clock, CreateVelmoraText turns both into lines, and
// WriteUserInfo and ReadUserInfo then work on those same lines. The user values have no other
// store between a write and a read, so labels and column widths must survive a write. Where a test
// checks user values, the lines have to be created first, because both functions look for the
// labels.
class EchoText : public ::testing::Test {
protected:
    TVelmoraFile v;
    TextEnv env;
    void SetUp() override {
        env.version_major = 1;
        env.version_minor = 5;
        env.legal_notice = "(c) Tolvane";
        // An afternoon hour with single-digit minutes and seconds covers the 12-hour conversion
        // and the zero padding: 14:05:09 must print as 2:05:09 PM.
        env.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); };
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AD", "XPS-10");
        AddEntry(v, "BO", "VQK");
        AddEntry(v, "AM", "2.03");
        AddEntry(v, "AB", "5");
        AddEntry(v, "AC", "3");
        AddEntry(v, "AE", "44.5");
        AddEntry(v, "AF", "400");
        AddEntry(v, "AG", "21.5");
        AddEntry(v, "AH", "344.1");
    }
    std::string pad(const std::string& s, std::size_t n) { return LeftField(n, s); }
};

} // namespace

TEST_F(EchoText, BuildsTheElevenLines) {
    CreateVelmoraText(v, env);
    EXPECT_EQ(v.linecount, 10);
    EXPECT_EQ(v.lines[0], "Kavelin Plus VERSION 1.5 (c) Tolvane");
    EXPECT_EQ(v.lines[1], "_________________________ Date:  12/17/2026 2:05:09 PM");
    EXPECT_EQ(v.lines[2], pad("Transducer:XPS-10", 27) + pad("Revision:2.03", 27) + pad("Roped(meters):", 19));
    EXPECT_EQ(v.lines[3], pad("Material:", 27) + pad("Shots:  5  3", 27) + pad("Bin diameter:", 27));
    EXPECT_EQ(v.lines[4], pad("Location:", 27) + pad("Freq (KHz):44.5", 27) + pad("Xducer to wall:", 27));
    EXPECT_EQ(v.lines[5], pad("Personnel:", 27) + pad("Txmit (uS):400", 27) + "Temp C:21.5   Vel=344.1  ");
    EXPECT_EQ(v.lines[6], pad("Comment:", 20));
    for (int i = 7; i <= 10; ++i) EXPECT_EQ(v.lines[i], std::string(50, ' '));
    const std::size_t lengths[] = {73, 81, 81, 79, 20};
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(v.lines[i].size(), lengths[i - 2]) << i;
    QDateTime d;
    EXPECT_TRUE(GetDateFromTxt(v.lines[1], d));
    EXPECT_EQ(d, env.now());
}

TEST_F(EchoText, DeviceCodeAndSeparator) {
    v.entries[0].set(TagCode('A', 'A'), "QVRT");
    env.dec_separator = ",";
    CreateVelmoraText(v, env);
    EXPECT_EQ(v.lines[2].substr(27, 27), pad("Product:VQK 2.03", 27));
    EXPECT_NE(v.lines[4].find("Freq (KHz):44,5"), std::string::npos);
    EXPECT_NE(v.lines[5].find("Vel=344,1"), std::string::npos);
    EXPECT_NE(v.lines[5].find("Temp C:21.5"), std::string::npos);  // other tags as they are
}

TEST_F(EchoText, UserInfoRoundTrip) {
    CreateVelmoraText(v, env);
    const std::vector<std::size_t> before = {v.lines[2].size(), v.lines[3].size(), v.lines[4].size(), v.lines[5].size()};
    const USERINFO u{"J. Smith", "Tank 4", "Gravel", "3.2", "1.5 m", "6 m", "dusty bin"};
    WriteUserInfo(v, u);
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(v.lines[i].size(), before[i - 2]) << i;
    // The comment line is the one that grows: 20 characters when created, 8+73 = 81 once written.
    EXPECT_EQ(v.lines[6], "Comment:" + pad("dusty bin", 73));
    USERINFO back;
    ReadUserInfo(v, back);
    EXPECT_EQ(back, u);
    // A second write overwrites the first completely.
    const USERINFO shorter{"A", "B", "C", "D", "E", "F", "G"};
    // Each value must be padded over its whole room, or the tail of the longer first value would
    // be read back behind the new one.
    WriteUserInfo(v, shorter);
    ReadUserInfo(v, back);
    EXPECT_EQ(back, shorter);
}

TEST_F(EchoText, ValuesLongerThanTheirRoomAreCut) {
    CreateVelmoraText(v, env);
    USERINFO u;
    u.Personnel = "ABCDEFGHIJKLMNOPQ";  // 17: room 16
    u.Roped = "123456";                // 6: room 5 at the end of line 2
    u.Location = "  spaced  ";
    u.Bin = std::string(20, 'b');      // room 14
    u.Xducer = std::string(15, 'x');   // room 11
    // Cutting protects the neighbouring columns. Roped(meters): takes 14 of its 19 characters, so
    // 5 remain and 123456 loses its last digit.
    WriteUserInfo(v, u);
    EXPECT_EQ(v.lines[2].size(), 73u);
    EXPECT_EQ(v.lines[3].size(), 81u);
    USERINFO back;
    ReadUserInfo(v, back);
    EXPECT_EQ(back.Personnel, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(back.Roped, "12345");
    EXPECT_EQ(back.Location, "spaced");
    EXPECT_EQ(back.Bin, std::string(14, 'b'));
    EXPECT_EQ(back.Xducer, std::string(11, 'x'));
}

TEST_F(EchoText, LinesWithoutLabelsAreLeftAlone) {
    for (auto& l : v.lines) l = "foreign text";
    const auto lines = v.lines;
    WriteUserInfo(v, USERINFO{"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(v.lines, lines);
    USERINFO u{"1", "2", "3", "4", "5", "6", "7"};
    const USERINFO kept = u;
    // A missing label leaves the caller's field as it was, so ReadUserInfo does not clear old
    // values.
    ReadUserInfo(v, u);
    EXPECT_EQ(u, kept);
}

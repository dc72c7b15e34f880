// The plain vertical echo view paints its chart.
#include "views/VerticalEchoView.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::echo;

namespace {

// Counts pixels of one colour in grabbed widget images, with alpha masked out, to show that a
// trace was really painted. One test hands a profile straight to the view and compares the picture
// before and after. The other starts from an encoded block and follows it through decoding and
// redraw to the view, by way of the PlainEchoViews object registered with the profiles.
int CountColour(const QImage& img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}

} // namespace

TEST(EchoVerticalView, PaintsTheProfile) {
    LinkState st;
    Definitions defs;
    EchoProfiles echo(st, defs);
    echo.refs.profile_shown[6] = true;
    echo.raw.valid = true;
    echo.raw.step = 10;
    echo.raw.npoints = 4;
    echo.raw.values = {0, 20, 80, 40, 60};
    echo.raw.tagAV = 20;
    echo.raw.tagBD = 50;
    VerticalPlotInputs in;
    in.unitsCaption = "m";
    in.units_per_usec = 1;

    VerticalEchoView view;
    view.resize(300, 400);
    const QImage blank = view.grab().toImage();
    // The trace colour must be absent from the empty chart, or the count after drawing would prove
    // nothing.
    EXPECT_EQ(CountColour(blank, qRgb(0, 0, 0x80)), 0);

    view.setAmplitudeRange(-10, 138);
    view.DisplayProfile(echo, defs, in);
    EXPECT_EQ(view.plot().traces[1].points.size(), 4u);
    const QImage drawn = view.grab().toImage();
    EXPECT_GT(CountColour(drawn, qRgb(0, 0, 0x80)), 20);  // the raw echo's trace
    EXPECT_EQ(view.amplitudeLower(), -10);
    EXPECT_EQ(view.amplitudeUpper(), 138);
}

TEST(EchoVerticalView, DecodingAndRedrawReachTheView) {
    LinkState st;
    Definitions defs;
    EchoProfiles echo(st, defs);
    PlainEchoViews views(echo, defs);
    VerticalEchoView view;
    views.vertical = &view;
    views.inputs = [] {
        VerticalPlotInputs in;
        in.unitsCaption = "m";
        return in;
    };
    // An impossible level as a start value: if it is still -1 at the end, the callback was never
    // called.
    double level = -1;
    views.profileLevel = [&](double l) { level = l; };
    echo.setViews(&views);
    // Set by hand, because a plain view has no window whose loading would set it.
    st.window_flags[WF_VERT_ECHO] = true;
    echo.refs.profile_shown[6] = true;

    // Two samples (0x50 0x00 would lose its trailing zero), span 0..200.
    echo.cur_profile.valid = true;
    auto& p0 = echo.cur_profile.P0;
    p0.headerlen = 10;
    p0.header[0] = 10;
    p0.header[3] = 50;
    p0.header[5] = 200;
    p0.header[9] = 2;
    p0.datalen = 2;
    p0.data[0] = 0;
    p0.data[1] = 255;
    echo.ExtractRawAndTvt();
    // Decoding alone already sets the amplitude axis, before any redraw is requested.
    EXPECT_EQ(view.amplitudeLower(), -10);
    EXPECT_EQ(view.amplitudeUpper(), 138);
    echo.DisplayProfile();
    EXPECT_EQ(view.plot().traces[1].points.size(), 2u);
    EXPECT_EQ(level, -1);  // no target echo: no level
}

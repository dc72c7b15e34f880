// The editor's host on the service link's state and the link's editor services.
#include <gtest/gtest.h>

#include "EditorLinkBridge.h"

using namespace kv;
using namespace kv::editor;

TEST(LinkBridge, HostReadsAndWritesTheLinkState) {
    LinkState link;
    MapToolStates tools;
    std::vector<std::string> messages;
    std::string caption, helpFile;
    int context = 0;
    bool closing = false;
    LinkEditorHost host(link, tools,
                        {[&](const std::string& m) { messages.push_back(m); }, [&] { return closing; },
                         [&](const std::string& c) { caption = c; }, [&](const std::string& f) { helpFile = f; },
                         [&](int id) { context = id; }});
    EXPECT_FALSE(host.online());
    tools.setChecked("mnuLive", true);
    EXPECT_TRUE(host.online());
    link.param_xfr_in_progress = true;
    EXPECT_TRUE(host.paramXfrInProgress());
    host.setKeepaliveSent(true);
    EXPECT_TRUE(link.keepalive_sent);
    link.xfer_state = XFER_ECHO_PROFILE;
    EXPECT_EQ(host.xferState(), 7);
    host.setWindowFlag(WF_PARAMS_LOADED, true);
    EXPECT_TRUE(link.window_flags[WF_PARAMS_LOADED]);
    EXPECT_FALSE(host.windowFlag(WF_QUICK_START));
    EXPECT_FALSE(host.windowFlag(42));
    EXPECT_EQ(host.appTitle(), "Tolvane Kavelin Plus");
    host.UpdateStatusMsg("x");
    host.setMainCaption("c");
    host.setHelpFile("m.hlp");
    host.showHelpContext(40700);
    closing = true;
    EXPECT_TRUE(host.appClosing());
    EXPECT_EQ(messages, std::vector<std::string>{"x"});
    EXPECT_EQ(caption, "c");
    EXPECT_EQ(helpFile, "m.hlp");
    EXPECT_EQ(context, 40700);
}

#pragma once
// Page transfers: every parameter of the page on display read from the
// instrument ("Get Page") or written to it ("Send Page"), one request at a
// time, each waiting up to 2 s for its reply. The first request without a
// reply ends the transfer; the values already moved stay. A second page
// transfer started from an event handled during a wait is refused.
//
// The window hands over the page's parameters (table indexes in table
// order) and tells, for each, the point and mark its lists show when the
// request is built; the link side goes through EditorLink and EditorHost.
#include <ReplyOutcome.h>
#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv {
struct Definitions;
class UserInteraction;
} // namespace kv

namespace kv::editor {

class PageTransfer {
public:
    static constexpr double kReplyWaitSecs = 2.0;
    static constexpr const char* kDownloading = "Parameters for page downloading...";
    static constexpr const char* kUploading = "Parameters for page uploading...";
    static constexpr const char* kNoResponse = kv::outcomeMessage(kv::ReplyOutcome::NoReply);
    static constexpr const char* kComplete = "Parameter transfer complete.";
    static constexpr const char* kBusy = kv::kTransferBusyText;

    struct Services {
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        EditorLink* link;                          // null: the port is never usable
        std::function<void(int percent)> progress;  // status-bar panel 4
        std::function<void()> enableAll;            // the link's EnableAll
    };
    // The point and mark lists of one parameter on the page: the numbers
    // they show, 0 when the parameter has no such list there.
    using ShownIndexes = std::function<std::pair<int, int>(int idyna)>;

    explicit PageTransfer(Services services) : s_(std::move(services)) {}

    // bdirection true sends, false gets. point_request above 0: that point
    // for every parameter with a point list. False when refused because a
    // page transfer already runs.
    bool RefreshSendPage(bool bdirection, const std::vector<int>& params, const ShownIndexes& shown,
                         int point_request = 0);
    bool running() const { return running_; }
    void setLink(EditorLink* link) { s_.link = link; }
    // Parameters handled by the last transfer.
    int handled() const { return handled_; }

private:
    void end(int percent);

    Services s_;
    bool running_ = false;
    int handled_ = 0;
};

} // namespace kv::editor

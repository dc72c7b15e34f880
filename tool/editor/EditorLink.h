#pragma once
// What the editor's commit and auto-refresh need of the service link beyond
// EditorHost: the port's use, the instrument's mode, the link-busy flag, the
// value requests and the message-pumping wait, the full upload and the echo
// views' redraw. A request is the link's own PARAMVALUE (ParamValue.h);
// point or mark 0 leaves that field out. The bridge (EditorLinkBridge.h)
// answers it with the ServiceLink; tests use FakeEditorLink or the bridge on
// a simulator.
#include <ParamValue.h>
#include <ReplyOutcome.h>

#include <cstdint>
#include <string>

namespace kv::editor {

class EditorLink {
public:
    virtual ~EditorLink() = default;
    // comport.enabled: the service port may be used.
    virtual bool portUsable() const = 0;
    // The checked state of the tool "tlbRunCalToggle" (program mode).
    virtual bool programModeChecked() const = 0;
    // run_cal_mode: 1 program, 0 run, -1 not yet reported.
    virtual int runCalMode() const = 0;
    virtual bool linkBusy() const = 0;
    virtual void setLinkBusy(bool on) = 0;
    // Model name the instrument reported at its last identification.
    virtual std::string instProductName() const = 0;
    // getall_warned: a full upload is advised ("Get All" highlighted); the
    // end of a transfer acts on it and clears it.
    virtual bool getallWarned() const = 0;
    virtual void setGetallWarned(bool on) = 0;
    // no_send: values are being put into the page by program, or the link
    // is changing mode; an option-list click sends nothing.
    virtual bool noSend() const = 0;
    virtual void setNoSend(bool on) = 0;

    // A write request and the wait for its reply (limitSecs from the moment
    // it has left), run by the link as one exchange: it waits for its turn
    // on the wire, marks param_xfr_in_progress meanwhile and returns what
    // became of it. sentStatus is shown once the request has gone out.
    // NotSent: the link has said why (a value that cannot travel) or there
    // was nothing to say (port not usable).
    virtual ReplyOutcome writeAndWait(const PARAMVALUE& pv, double limitSecs, const std::string& sentStatus) = 0;
    // The same for a read request, paced a character each 0.1 s unless the
    // instrument is in program mode.
    virtual ReplyOutcome readAndWait(const PARAMVALUE& pv, double limitSecs) = 0;
    // Auto-refresh reads, not waited for: skipped when the wire is busy.
    virtual void RequestValue(const PARAMVALUE& pv) = 0;
    // One character at a time, 0.1 s apart, pumping events meanwhile.
    virtual void PacedRequestValue(const PARAMVALUE& pv) = 0;
    virtual void UploadAllParams() = 0;
    // Redraws the open echo views, then their gauges.
    virtual void UpdateGraphs() = 0;
    virtual void SetGauges() = 0;
};

} // namespace kv::editor

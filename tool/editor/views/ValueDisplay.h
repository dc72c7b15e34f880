#pragma once
// What the parameter editor's page shows: the stored value of each value
// control (a value box's text, an option list's entry), an instrument reply
// checked against the point and mark on display (UpdateControl), a point or
// mark picked in its list, the units in effect (lblCurUnits) and each
// parameter's units label; and the clicks of the point, mark and option
// lists and the auto-refresh boxes.
//
// Every selection the program makes in a list and every check-box change it
// makes blocks the widget's signals and runs the matching handler itself;
// the widgets' user signals run the same handlers. So a program-made
// selection behaves like a click, and a user's choice is never mistaken for
// one.
//
// A value box shows the stored value without the blanks that pad it in the
// records and on the wire, from its first character, and remembers what it
// shows as its committed value (its tag; an option list its position), so a
// commit compares with and falls back to what the user saw.
//
// It is the commit's view of the page (CommitView).
#include <optional>
#include <string>
#include <utility>

#include "EditorLink.h"
#include "ParamCommit.h"
#include "views/EditorPartsFwd.h"

class QComboBox;
class QLabel;

namespace kv::editor {

class ValueDisplay final : public CommitView {
public:
    // Builds the units-in-effect label inside the window.
    // What the value display works with; the window wires them. The window
    // itself for showing it and its "Get All" highlight.
    struct Neighbours {
        frmParams& window;
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        EditorLink* link;
        PageControls& controls;
        ParamCommit& commit;
    };
    explicit ValueDisplay(Neighbours neighbours);
    // The units label, at its place in the window's stacking order.
    void createWidgets();

    // ---- replies and stored values ----
    // Shows the stored value of parameter i at the point and mark its lists
    // show; a reply for another point or mark (point above 0) is a refused
    // change: "Parameter change not accepted!", change_rejected set.
    void UpdateControl(int i, int point, int mark) override;
    // Every value control of the page on display again from the table, with
    // its point and mark lists back at their first entry.
    void UpdateControls() override;
    // Parameter idyna's value at point ipoint, with its point list there.
    void ShowPoint(int idyna, int ipoint);

    // ---- list and box handlers ----
    void cmbPoint_Click(int Index);
    void cmbMark_Click(int Index);
    // An option chosen past the list's guards goes to the commit; byUser:
    // the user picked it (a program-made one that a flag expects is dropped).
    void cmbValue_Click(int Index, bool byUser);
    void chkAuto_Click(int Index);

    // ---- setting controls as the program does ----
    // Selects a list entry with the list's signals blocked, then runs its
    // handler as on a click; an option list already there raises no click.
    void selectEntry(int kind, int number, int position);
    // An option list back at a position (its tag): -1 clears the selection.
    void setListPosition(int number, int position) override;
    // A text shown from its first character, whole selected while the box
    // has the focus (so that typing replaces it).
    void setBoxText(int number, const std::string& text) override;
    // A check box set without its signal, then its click handler.
    void setAutoBox(int number, bool checked);
    void focusValueControl(int kind, int number) override;
    // The editor's window to the front, active, with the focus on a value
    // control and a box's whole text selected (Find Parameter).
    void bringToValueControl(int kind, int number);

    // ---- committed values and what the controls show ----
    std::string tag(int kind, int number) const override;
    void setTag(int kind, int number, const std::string& text) override;
    std::optional<std::string> boxText(int number) const override;
    std::optional<std::string> listText(int kind, int number) const override;
    std::optional<int> optionPosition(int number) const override;
    int optionData(int number, int position) const override;
    bool controlShown(int kind, int number) const override;
    // The instrument value of the option selected in a parameter's option
    // list on the page shown; nullopt when it has none there.
    std::optional<int> selectedOptionValue(const std::string& paramName) const override;
    // The point and mark a parameter's lists show (1 where it has none).
    std::pair<int, int> shownPointMark(int idyna) const;

    // ---- units ----
    // The units label (lblCurUnits); every assignment runs its change handling.
    void setCurUnits(const std::string& units) override;
    std::string curUnits() const override;
    QLabel* lblCurUnits() const { return lblCurUnits_; }
    // units_per_usec from the caption.
    void lblCurUnits_Change();
    // The caption for a units code ("P005" value); for the mass-integration
    // family also the units of "P011".
    void UpdateGlobalUnits(int units_value) override;
    // The units of "P011", "P014".."P017" that follow the rate caption.
    void UpdateQmiUnits() override;
    // A parameter's units in the table and on its units label.
    void setParamUnits(int idyna, const std::string& units) override;
    // A units caption on a parameter's units label only, when the page shows it.
    void setUnitsLabel(int idyna, const std::string& units);

    void setGetAllHighlight(bool on) override;

private:
    void showTableValue(int idyna, int point, int mark);
    // A stored value shown in a value box, which remembers it as its
    // committed value (its tag).
    void showStoredText(int number, const std::string& stored);
    // An option list shown at a list position (-1: no entry) as its
    // committed value: the tag first, so that the selection's click finds
    // nothing changed; then the entry, or no entry and an empty text.
    void showStoredOption(int number, int position);
    void setOptionText(QComboBox* list, const std::string& text);
    int selectedData(QComboBox* list) const;

    Neighbours n_;
    QLabel* lblCurUnits_ = nullptr;
};

} // namespace kv::editor

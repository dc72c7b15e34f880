#pragma once
// The parts of the parameter editor window (frmParams), made together so
// that each gets the parts it works with in its constructor; the window
// wires them here and makes their widgets later, in its own order (the
// widgets' stacking and focus order).
#include "ParamCommit.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"

namespace kv::editor {

struct EditorParts {
    // Declared in the order they are made: each takes references to the
    // others, used only once all are made.
    PageControls controls;
    PicturesPanel pictures;
    ValueDisplay values;
    ParamCommit commit;
    FocusAndKeys keys;
    GlobalIndexPanel globalIndex;
    PageBuilder pages;

    EditorParts(frmParams& window, Definitions& defs, EditorFlags& flags, EditorHost& host, UserInteraction& ui,
                EditorLink* link, const std::string& productHelpFile, ParamCommit::Context commitContext,
                PageLayoutOptions layoutOptions)
        : pictures(window),
          values({window, defs, flags, host, ui, link, controls, commit}),
          commit(std::move(commitContext), values),
          keys({defs, flags, host, ui, controls, pages, values, commit, productHelpFile}),
          globalIndex({window, defs, flags, host, ui, controls, pages, values}),
          pages({window, defs, flags, controls, values, keys, globalIndex, commit, pictures}, std::move(layoutOptions)) {}
};

} // namespace kv::editor

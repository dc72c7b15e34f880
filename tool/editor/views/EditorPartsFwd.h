#pragma once
// The parameter editor window and its parts, declared for the parts'
// headers: each part holds references to some of the others (EditorParts.h
// makes them together).

namespace kv::editor {

class frmParams;
class FocusAndKeys;
class GlobalIndexPanel;
class PageBuilder;
class PageControls;
class ParamCommit;
class PicturesPanel;
class ValueDisplay;

} // namespace kv::editor

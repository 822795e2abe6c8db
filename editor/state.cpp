// The editor's state.
#include "editor/state.h"

namespace editor {

EditorState E;

}  // namespace editor

// The editor program: start-up, the command loop, and the font it edits.
#pragma once

namespace editor {

// The whole program as the run-time runs it: the units' start-ups in their
// order (console, graf, menu), then the editor's main routine.
void Program();
void Main();
void DefineResources();
void OpenEditedFont(bool load);
void CommandLoop();

}  // namespace editor

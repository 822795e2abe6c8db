// The editor program: start-up, the command loop, and the font it edits.
#pragma once

namespace editor {

// The whole program as the run-time runs it: the units' start-ups in their
// order (console, graf, menu), then the editor's main routine.
void Program();
void Main();
// The main routine up to its command loop (the fuzz targets start there from
// a snapshot), and the loop itself.
void Start();
void DefineResources();
// Returns false when a load was asked for and the file could not be loaded
// (slot 1 then keeps its font, and the editor is reset to it all the same).
bool OpenEditedFont(bool load);
// The menu and its commands, until "Afslut" is chosen: then it returns.
void CommandLoop();

}  // namespace editor

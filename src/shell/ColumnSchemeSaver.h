// The quote lists' column schemes as the shell sees them: the views register the writer of their
// schemes, and the main window's close runs it. The shell sits below the views, so it reaches
// their writer only through this registration.
//
// UI thread only.
#pragma once

// Writes the schemes (no arguments, no result: the writer reports its own failures).
using ColumnSchemeSaver = void (*)();
// Sets the writer (null: none); returns the previous one.
ColumnSchemeSaver SetColumnSchemeSaver(ColumnSchemeSaver saver);
// Runs the registered writer; nothing while none is registered (without the views no quote list
// can have loaded a scheme, so there is nothing to write).
void SaveTableDefs();

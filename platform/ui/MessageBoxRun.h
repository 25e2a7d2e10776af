#pragma once

// What the program's message boxes share: the window they stand in front
// of, and a run that gives them the keyboard as they open.

class QMessageBox;
class QWidget;

// The program's main window, or null when it has none.
QWidget* messageBoxOwner();

// Shows the box, and runs it modally once it has the keyboard, so that a
// key pressed as it opens goes to it. On an X display without a window
// manager the focus follows a new window only after the server has shown
// it; until then the window behind has it, and a key sent there, blocked by
// the box, would be lost. So the keys that come while the box takes the
// focus (at most a second) are held, and then sent to the box. Clicks are
// not held: they go where the pointer is, as they always do. Returns what
// QMessageBox::exec returns.
int runMessageBox(QMessageBox& box);

// The keys that open the folder above from the lists, as file managers have them.
#pragma once

class QKeyEvent;

// Backspace, or Alt+Up.
bool asksForParentFolder(const QKeyEvent& event);

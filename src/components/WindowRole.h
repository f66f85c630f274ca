// What a window is to a screen reader: Qt calls a plain top-level widget a "filler".
#pragma once

#include <QAccessible>

// Windows of this class (by its Q_OBJECT name) are described with this role from now on:
// QAccessible::Window for a main window (a "frame"), QAccessible::Dialog for a dialog.
void describeWindowsAs(const char* className, QAccessible::Role role);

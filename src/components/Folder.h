// Entering a folder: it becomes the process's current folder.
#pragma once

class QString;

// Throws EInOutError when the folder cannot be listed or entered; nothing changes then.
void enterFolder(const QString& path);

// The process's current folder: where it is and entering another, by the folder's bytes.
#pragma once

#include <QByteArray>

// The current folder as the file system spells it.
QByteArray currentFolder();

// Throws EInOutError when the folder cannot be listed or entered; nothing changes then.
void enterFolder(const QByteArray& path);

// The keys that open the folder above from the lists, as file managers have them.
#include "ParentFolderKey.h"

#include <QKeyEvent>

bool asksForParentFolder(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Backspace && event.modifiers() == Qt::NoModifier) ||
           (event.key() == Qt::Key_Up && event.modifiers() == Qt::AltModifier);
}

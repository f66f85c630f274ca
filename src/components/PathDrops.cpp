// Takes a table or a folder dropped on a window, its text area included.
#include "PathDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <optional>

#include "PathToOpen.h"

namespace {

// The first table or folder among the drag's files: a drag of a table and its memo or index
// file opens the table, in whichever order the file manager lists them.
std::optional<std::string> openablePath(const QDropEvent& event) {
    for (const std::string& path : localPaths(*event.mimeData()))
        if (classifyPath(path).kind != PathToOpen::Kind::Other)
            return path;
    return std::nullopt;
}

// Only ever a copy or a link: a source that honours a move would delete its file after the drop.
std::optional<Qt::DropAction> harmlessAction(const QDropEvent& event) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
        if (event.possibleActions().testFlag(action))
            return action;
    return std::nullopt;
}

}  // namespace

PathDrops::PathDrops(QObject* parent, Open open) : QObject(parent), m_open(std::move(open)) {}

void PathDrops::watch(QWidget* widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool PathDrops::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasUrls())
        return false;
    const std::optional<std::string> path = openablePath(*drag);
    const std::optional<Qt::DropAction> action = harmlessAction(*drag);
    if (!path || !action) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(*action);
    drag->accept();
    if (type == QEvent::Drop) {
        // Opened after the drop: a password prompt or error box must not hold up the drag
        // source, which waits for the drop to finish.
        QMetaObject::invokeMethod(
            this, [this, opened = *path] { m_open(opened); }, Qt::QueuedConnection);
    }
    return true;
}

// Takes a table or a folder dropped on a window, its text area included.
#include "PathDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <optional>

#include "PathToOpen.h"

namespace {

std::optional<std::string> openablePath(const QDropEvent& event) {
    std::optional<std::string> path = firstLocalPath(*event.mimeData());
    if (path && classifyPath(*path).kind == PathToOpen::Kind::Other)
        path.reset();
    return path;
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
    if (!path) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        // Opened after the drop: a password prompt or error box must not hold up the drag
        // source, which waits for the drop to finish.
        QMetaObject::invokeMethod(
            this, [this, opened = *path] { m_open(opened); }, Qt::QueuedConnection);
    }
    return true;
}

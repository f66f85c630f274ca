// Takes a table or a folder dropped on a window, its text area included.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QWidget;

// A drag that carries a table or a folder is accepted, as a copy or a link, and its drop hands
// the first such path on once the drop has ended; a drag of anything else, or one that can only
// move, is refused by the drag cursor. Drags that
// carry no URL, such as text moved within the text area, go to the widget as before.
class PathDrops : public QObject {
    Q_OBJECT

public:
    using Open = std::function<void(const std::string& path)>;

    PathDrops(QObject* parent, Open open);

    // Makes the widget take drops through this filter.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Open m_open;
};

// A notice that only a screen reader meets: it takes no room in the window.
#include "SpokenStatus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#include <utility>

namespace {

// A window manager that gives the keyboard back to no window must not keep the news back.
constexpr int LatestMs = 1500;

// A plain widget is a "filler" to a screen reader, and a status bar is read only on request:
// a notification is spoken as soon as it shows.
QAccessibleInterface* statusInterface(const QString& className, QObject* object) {
    auto* status = qobject_cast<SpokenStatus*>(object);
    if (className != QLatin1String(SpokenStatus::staticMetaObject.className()) || status == nullptr)
        return nullptr;
    return new QAccessibleWidget(status, QAccessible::Notification);
}

}  // namespace

SpokenStatus::SpokenStatus(QWidget* parent) : QWidget(parent) {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(statusInterface);
        return true;
    }();
    setObjectName(QStringLiteral("SpokenStatus"));
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    // Nothing to say before the first announcement.
    hide();
    m_latest.setSingleShot(true);
    m_latest.setInterval(LatestMs);
    connect(&m_latest, &QTimer::timeout, this, &SpokenStatus::sayPending);
    window()->installEventFilter(this);
}

void SpokenStatus::announce(const QString& text) {
    m_pending = text;
    if (window()->isActiveWindow())
        sayPending();
    else
        m_latest.start();
}

bool SpokenStatus::eventFilter(QObject* watched, QEvent* event) {
    // Queued: the window's own activation is told to a screen reader first.
    if (event->type() == QEvent::WindowActivate && !m_pending.isNull())
        QMetaObject::invokeMethod(this, &SpokenStatus::sayPending, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void SpokenStatus::sayPending() {
    m_latest.stop();
    if (m_pending.isNull())
        return;
    hide();
    setAccessibleName(std::exchange(m_pending, QString()));
    show();
}

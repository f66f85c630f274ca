// A notice that only a screen reader meets: it takes no room in the window.
#include "SpokenStatus.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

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
}

void SpokenStatus::announce(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
}

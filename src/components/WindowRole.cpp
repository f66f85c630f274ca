// What a window is to a screen reader: Qt calls a plain top-level widget a "filler".
#include "WindowRole.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {

QHash<QString, QAccessible::Role>& roles() {
    static QHash<QString, QAccessible::Role> value;
    return value;
}

QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
    const auto role = roles().constFind(className);
    auto* widget = qobject_cast<QWidget*>(object);
    if (role == roles().constEnd() || widget == nullptr || !widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, *role);
}

}  // namespace

void describeWindowsAs(const char* className, QAccessible::Role role) {
    if (roles().isEmpty())
        QAccessible::installFactory(windowInterface);
    roles().insert(QString::fromLatin1(className), role);
}

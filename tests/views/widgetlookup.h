#pragma once

#include <QApplication>
#include <QObject>
#include <QPoint>
#include <QWidget>

// The part of a window named `name`, found as outside tools find it: by its
// object name among the window's children. A missing part stops the run at
// once, naming what was looked for, rather than as a null pointer later.
template<class T> T *child(const QObject *root, const char *name)
{
    T *found = root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no %s named \"%s\" in %s", T::staticMetaObject.className(), name,
               root ? root->metaObject()->className() : "nothing");
    return found;
}

// The shown window of class T named `name` that covers `point` on the
// desktop, found among the program's top-level windows: parts that are
// windows of their own have no parent to look under. Null while there is
// none, so that a test can wait for it.
template<class T> T *shownWindowAt(const char *name, QPoint point)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *found = qobject_cast<T *>(window);
        if (found && found->objectName() == QLatin1String(name) && found->isVisible()
            && found->geometry().contains(point))
            return found;
    }
    return nullptr;
}

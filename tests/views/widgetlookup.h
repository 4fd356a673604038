#pragma once

#include <QObject>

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

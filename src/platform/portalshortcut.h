#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One shortcut as the global shortcuts portal passes it: an id of ours and
// its properties ("description", "preferred_trigger" going out,
// "trigger_description" coming back). On the bus: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;

    // Makes the type and its list known to the D-Bus marshalling; call once
    // before either is sent or read.
    static void registerTypes();
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

Q_DECLARE_METATYPE(PortalShortcut)

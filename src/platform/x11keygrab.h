#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QString>

struct xcb_connection_t;

// Global key chords of our own on X11: a passive grab of each chord on every
// root window, and the key presses the X server then sends us picked out of
// the event stream. Nothing runs between presses. A chord another program
// already holds is reported when grabbed and left to it, never taken over.
// Only for the xcb platform: isAvailable() says whether the program runs there.
class X11KeyGrab : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // X11 modifier bits as in a key event's state.
    enum Modifier : quint16 { Shift = 0x1, Control = 0x4, Alt = 0x8 };

    explicit X11KeyGrab(QObject *parent = nullptr);
    ~X11KeyGrab() override;

    static bool isAvailable();

    // Grabs `keysym` (an X keysym, e.g. 0x73 for "s") with `modifiers` under
    // `id`. False when another program holds the chord or the key does not
    // exist on this keyboard; nothing of it stays grabbed then.
    bool grab(const QString &id, quint32 keysym, quint16 modifiers);
    void releaseAll();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void activated(const QString &id);

private:
    struct Grab {
        QString id;
        quint8 keycode;
        quint16 modifiers;
        quint32 root;
    };
    void ungrab(const Grab &grab);

    xcb_connection_t *m_connection = nullptr;
    QList<Grab> m_grabs;
};

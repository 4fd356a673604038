#pragma once

#include "views/capture/areapicker.h"

#include "platform/screenshotportal.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class ClipboardImageFolder;
class Clock;
class Dialogs;
class SessionStore;
class UploadQueueModel;

// "스크린샷 업로드": takes a screenshot and queues it as a clipboard image
// would be, in the same folder, named "스크린샷 YYYY-MM-DD HH.mm.ss.png" in
// local time. The desktop portal takes it wherever it answers; on X11
// without one, our own area picker does. Cancelling ends it without a word;
// a refusal or a failure says so in Korean and queues nothing. Our picker,
// while it shows, is the child "areaPicker".
class ScreenshotUpload : public QObject {
    Q_OBJECT
public:
    // Shows the area picker over every screen; tests give frozen screens of their own.
    using PickerFactory = std::function<AreaPicker *()>;

    // `portal` may be null (no bus); `picker` is null where our own picker
    // cannot work (anywhere but X11).
    ScreenshotUpload(ScreenshotPortal *portal, PickerFactory picker, ClipboardImageFolder *folder, Clock *clock,
                     SessionStore *session, UploadQueueModel *uploads, Dialogs *dialogs, QObject *parent = nullptr);
    ~ScreenshotUpload() override;

    // The real picker over the real screens, for the xcb platform; null elsewhere.
    static PickerFactory platformPicker();
    static QString fileNameAt(const QDateTime &instant);

    bool isBusy() const { return m_busy; }

public Q_SLOTS:
    // Takes a screenshot; when it cannot start now the dashboard is asked for
    // instead, which shows why (the sign-in form, the running upload).
    void start();

Q_SIGNALS:
    // The screenshot waits in `files` (one PNG): open the dashboard and queue it.
    void captured(const QList<QUrl> &files);
    void dashboardWanted();

private:
    // As "클립보드에서 업로드": signed in, and no upload running.
    bool canStart() const;
    void onPortalFinished(ScreenshotPortal::Outcome outcome, const QString &filePath);
    void openPicker();
    void queue(const QImage &image);
    void fail(const QString &text);

    QPointer<ScreenshotPortal> m_portal;
    PickerFactory m_pickerFactory;
    ClipboardImageFolder *m_folder;
    Clock *m_clock;
    SessionStore *m_session;
    UploadQueueModel *m_uploads;
    Dialogs *m_dialogs;
    QPointer<AreaPicker> m_picker;
    bool m_busy = false;
};

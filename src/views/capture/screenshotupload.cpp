/*
 * Takes a screenshot and hands it on as a file. start goes to the desktop portal when there is
 * one, else to the area picker; either way the image ends in queue, which writes it as a PNG into
 * the clipboard image folder and emits captured with the file's URL. m_busy marks a capture in
 * progress and is cleared on every ending, so a second start meanwhile does nothing. Failures are
 * shown through dialogs.
 */
#include "views/capture/screenshotupload.h"

#include "views/capture/areapicker.h"
#include "views/shell/dialogs.h"

#include "common/clock.h"
#include "session/sessionstore.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/uploadqueuemodel.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>

ScreenshotUpload::ScreenshotUpload(ScreenshotPortal *portal, PickerFactory picker, ClipboardImageFolder *folder,
                                   Clock *clock, SessionStore *session, UploadQueueModel *uploads, Dialogs *dialogs,
                                   QObject *parent)
    : QObject(parent),
      m_portal(portal),
      m_pickerFactory(std::move(picker)),
      m_folder(folder),
      m_clock(clock),
      m_session(session),
      m_uploads(uploads),
      m_dialogs(dialogs)
{
    if (m_portal) {
        connect(m_portal, &ScreenshotPortal::finished, this, &ScreenshotUpload::onPortalFinished);
    }
}

ScreenshotUpload::~ScreenshotUpload()
{
    // The QPointer is null once the picker has been deleted, so only one still alive is deleted
    // here.
    delete m_picker.data();
}

ScreenshotUpload::PickerFactory ScreenshotUpload::platformPicker()
{
    // Only on X11; elsewhere the empty factory makes openPicker fail with a message.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    return []() -> AreaPicker * {
        QList<AreaPicker::Frozen> screens = AreaPicker::freezeScreens();
        // Nothing could be read from the screens: a failure, not a cancel.
        return screens.isEmpty() ? nullptr : new AreaPicker(std::move(screens));
    };
}

QString ScreenshotUpload::fileNameAt(const QDateTime &instant)
{
    // Local time, with dots between hours, minutes and seconds, after the translated word and a
    // space.
    return tr("스크린샷") + QLatin1Char(' ') + instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))
        + QStringLiteral(".png");
}

bool ScreenshotUpload::canStart() const
{
    return m_session->isSignedIn() && m_uploads->phase() != UploadQueueModel::Phase::Uploading;
}

void ScreenshotUpload::start()
{
    if (m_busy) {
        return;
    }
    // When signed out or mid-upload, the dashboard is asked for instead of a capture.
    if (!canStart()) {
        Q_EMIT dashboardWanted();
        return;
    }
    m_busy = true;
    if (m_portal) {
        m_portal->take();
    } else {
        openPicker();
    }
}

void ScreenshotUpload::onPortalFinished(ScreenshotPortal::Outcome outcome, const QString &filePath)
{
    // A portal result that comes when no capture was started here is ignored.
    if (!m_busy) {
        return;
    }
    switch (outcome) {
    case ScreenshotPortal::Outcome::Taken: {
        QImageReader reader(filePath);
        const QImage image = reader.read();
        if (image.isNull()) {
            fail(tr("스크린샷을 찍지 못했습니다."));
            return;
        }
        queue(image);
        return;
    }
    case ScreenshotPortal::Outcome::Cancelled:
        // The user cancelled, so no message is shown.
        m_busy = false;
        return;
    case ScreenshotPortal::Outcome::Refused:
        fail(tr("스크린샷이 허용되지 않았습니다."));
        return;
    case ScreenshotPortal::Outcome::Unavailable:
        // No portal screenshot on this desktop: the picker takes over, and m_busy stays set.
        openPicker();
        return;
    case ScreenshotPortal::Outcome::PortalGone:
        fail(tr("스크린샷을 찍는 동안 데스크톱 포털이 종료되었습니다. 다시 시도해 주세요."));
        return;
    case ScreenshotPortal::Outcome::NoPicturesFolder:
        fail(tr("사진 폴더(%1)를 만들 수 없어 데스크톱이 스크린샷을 저장하지 못했습니다.")
                 .arg(m_portal ? QDir::toNativeSeparators(m_portal->picturesFolder()) : QString()));
        return;
    }
}

void ScreenshotUpload::openPicker()
{
    if (m_pickerFactory) {
        // A new picker each time, so the screens are frozen afresh.
        m_picker = m_pickerFactory();
    }
    if (!m_picker) {
        fail(tr("이 데스크톱에서는 스크린샷을 찍을 수 없습니다."));
        return;
    }
    m_picker->setParent(this);
    m_picker->setObjectName(QStringLiteral("areaPicker"));
    connect(m_picker, &AreaPicker::picked, this, [this](const QImage &image) {
        // deleteLater, because the signal comes from inside the picker's own code.
        m_picker->deleteLater();
        queue(image);
    });
    connect(m_picker, &AreaPicker::cancelled, this, [this] {
        m_picker->deleteLater();
        m_busy = false;
    });
    m_picker->show();
}

void ScreenshotUpload::queue(const QImage &image)
{
    // Cleared first, so each way out below ends the capture.
    m_busy = false;
    // An upload that began meanwhile would not take the file; as with a
    // clipboard image, nothing is saved then.
    if (m_uploads->phase() == UploadQueueModel::Phase::Uploading) {
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        fail(tr("스크린샷을 찍지 못했습니다."));
        return;
    }
    const std::optional<QString> saved = m_folder->save(png, fileNameAt(m_clock->now()));
    if (!saved) {
        fail(tr("스크린샷을 찍지 못했습니다."));
        return;
    }
    Q_EMIT captured({QUrl::fromLocalFile(*saved)});
}

void ScreenshotUpload::fail(const QString &text)
{
    m_busy = false;
    m_dialogs->inform(nullptr, tr("스크린샷 업로드"), text);
}

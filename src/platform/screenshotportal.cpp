/*
 * Sends one interactive Screenshot call per take() through a PortalRequest and turns its answer or
 * failure into a single Outcome. Every outcome passes through finish(), which clears m_busy before
 * emitting finished(). The request is parented to this object and deletes itself once it has
 * answered or failed.
 */
#include "screenshotportal.h"

#include "portalrequest.h"

#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Errors that mean nobody here offers the question: the caller then takes the
// picture another way instead of reporting a failure.
bool meansUnavailable(const QString &errorName)
{
    static const QStringList names = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
    };
    // An error name not in this list becomes Refused in take(), not Unavailable.
    return names.contains(errorName);
}
}  // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QString service, QString picturesFolder, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)), m_picturesFolder(std::move(picturesFolder))
{
}

QString ScreenshotPortal::defaultPicturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void ScreenshotPortal::take(const QString &parentWindow)
{
    // A second take() while one is open returns without emitting finished() for itself.
    if (m_busy) {
        return;
    }
    if (!m_bus.isConnected()) {
        // finished() is emitted synchronously, inside take(), and no request is made.
        finish(Outcome::Unavailable);
        return;
    }
    m_busy = true;
    // An empty folder is never tried and never counts as missing; mkpath also succeeds when the
    // folder already exists.
    m_picturesFolderMissing = !m_picturesFolder.isEmpty() && !QDir().mkpath(m_picturesFolder);
    // One token serves both the request path PortalRequest listens on and handle_token below, so
    // the Response signal is awaited on the path the portal will use.
    const QString token = PortalRequest::newToken();
    auto *request = new PortalRequest(m_bus, token, this);
    connect(request, &PortalRequest::answered, this, [this](uint response, const QVariantMap &results) {
        // Cancel is tested before the uri, so a refused folder turns the portal's silent cancel
        // into NoPicturesFolder.
        if (response == PortalRequest::kCancelled) {
            finish(m_picturesFolderMissing ? Outcome::NoPicturesFolder : Outcome::Cancelled);
            return;
        }
        const QUrl uri(results.value(QStringLiteral("uri")).toString());
        // A grant with no uri, or one that is not a local file, ends as Refused.
        if (response != PortalRequest::kGranted || !uri.isLocalFile()) {
            finish(Outcome::Refused);
            return;
        }
        finish(Outcome::Taken, uri.toLocalFile());
    });
    connect(request, &PortalRequest::failed, this, [this](const QString &errorName) {
        // kPortalGone is tested first because it is not a D-Bus error that meansUnavailable()
        // knows.
        if (errorName == QLatin1String(PortalRequest::kPortalGone)) {
            finish(Outcome::PortalGone);
            return;
        }
        finish(meansUnavailable(errorName) ? Outcome::Unavailable : Outcome::Refused);
    });

    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QLatin1String(PortalRequest::kPath),
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("interactive"), true);
    // Arguments go in the call's order: the parent window, then the options map.
    call << parentWindow << options;
    request->send(call);
}

void ScreenshotPortal::finish(Outcome outcome, const QString &filePath)
{
    // Cleared before the emit, so a slot may call take() again at once.
    m_busy = false;
    Q_EMIT finished(outcome, filePath);
}

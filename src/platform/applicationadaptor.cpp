/*
 * Forwards the org.freedesktop.Application calls Activate and Open to the SingleInstance that owns
 * the adaptor, with the token SingleInstance::activationTokenOf reads from the platform data.
 */
#include "applicationadaptor.h"

#include "singleinstance.h"

// Parenting the adaptor to the instance exports these slots on whatever object path the instance
// is registered under.
ApplicationAdaptor::ApplicationAdaptor(SingleInstance *instance) : QDBusAbstractAdaptor(instance), m_instance(instance)
{
}

void ApplicationAdaptor::Activate(const QVariantMap &platformData)
{
    m_instance->receive({}, SingleInstance::activationTokenOf(platformData));
}

void ApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &platformData)
{
    m_instance->receive(uris, SingleInstance::activationTokenOf(platformData));
}

void ApplicationAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &) { }

/*
 * Chooses the interface language from the system's preferred languages and installs its
 * catalogues. available() lists codes from the bundled catalogue files. choose() takes the first
 * preferred language when it is Korean or bundled, and English otherwise; install() then sets the
 * matching default locale and loads the catalogues.
 */
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace Language {

namespace {
// Where the build puts the catalogues (see src/CMakeLists.txt).
const QString kCatalogues = QStringLiteral(":/i18n");
const QString kSource = QStringLiteral("ko");
const QString kFallback = QStringLiteral("en");

bool installCatalogue(QCoreApplication &app, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    // A catalogue that is missing or fails to install is deleted at once, not left parented to the
    // application.
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

QString codeOf(QLocale::Language language)
{
    // Keeps only the language part of the locale name, e.g. "ko_KR" gives "ko".
    return QLocale(language).name().section(QLatin1Char('_'), 0, 0);
}
}  // namespace

QStringList available()
{
    QStringList codes;
    const QStringList files = QDir(kCatalogues).entryList({QStringLiteral("corvane_*.qm")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        codes << file.mid(8).chopped(3);
    return codes;
}

QString choose(const QStringList &uiLanguages, const QStringList &available)
{
    const QString first = uiLanguages.value(0);
    // Only the first preferred language counts; none, C or POSIX means the source language.
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return kSource;
    const QString code = codeOf(QLocale(first).language());
    if (code == kSource || available.contains(code))
        return code;
    return kFallback;
}

QLocale localeFor(const QString &language, const QLocale &system)
{
    const QLocale::Language wanted = QLocale(language).language();
    // The system locale is kept when its language matches, so the formats of its country stay.
    if (system.language() == wanted)
        return system;
    if (wanted == QLocale::Korean)
        return QLocale(QLocale::Korean, QLocale::SouthKorea);
    if (wanted == QLocale::English)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(wanted);
}

QString install(QCoreApplication &app, const QLocale &system)
{
    const QString language = choose(system.uiLanguages(), available());
    QLocale::setDefault(localeFor(language, system));
    // Korean's catalogue holds only the plural forms, its texts being the source.
    installCatalogue(app, QStringLiteral("corvane_") + language, kCatalogues);
    installCatalogue(app, QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return language;
}

}  // namespace Language

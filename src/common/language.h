#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

// The language the programs speak. The Korean texts in the code are the
// source texts; every other language is a catalogue built from
// translations/ and carried inside the programs.
namespace Language {

// The languages with a catalogue in this build, as codes ("ko", "en", …).
QStringList available();

// The user's first preferred language decides: Korean, or none set at all
// (the C and POSIX locales), speaks the source texts ("ko"); another language
// with a catalogue speaks its own; any other speaks English ("en").
QString choose(const QStringList &uiLanguages, const QStringList &available);

// Dates, relative times and numbers follow the language: as written in the
// user's own locale when it is of that language, else as in its home
// country (Korean in Korea, English in the US).
QLocale localeFor(const QString &language, const QLocale &system);

// Chooses from the system's preferences, makes that language's locale the
// default and installs its catalogue and Qt's own (standard buttons, the
// command line's errors, network errors) when the system has it. Call once,
// after the application object exists and before any text is made.
QString install(QCoreApplication &app, const QLocale &system = QLocale::system());

}  // namespace Language

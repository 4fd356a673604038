#pragma once

class QCoreApplication;

// Installs Qt's own Korean texts (standard buttons and dialogs, the network
// layer's error texts) from the system's Qt translations, so that nothing Qt
// says itself shows up in English beside the Korean interface. False when the
// system has no Korean translation of Qt; the program then runs without it.
bool installQtTranslation(QCoreApplication &app);

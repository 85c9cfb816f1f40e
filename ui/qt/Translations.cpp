/*
 * Installs at most one translator for Qt's own texts, parented to the application so it goes with
 * it.
 */
#include "ui/qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui_internal {

void InstallQtTranslations() {
    static QTranslator* pTranslator = nullptr;
    // The static pointer turns later calls into no-ops; without an application, nothing is set and
    // a later call can still install.
    if (pTranslator || !QCoreApplication::instance())
        return;
    pTranslator = new QTranslator(QCoreApplication::instance());
    // The translator stays parented and remembered even when loading fails, so no later call
    // retries.
    if (pTranslator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(pTranslator);
}

} // namespace ui_internal

/*
 * Opens the help page beside the executable, or one of the program's web pages, with the desktop's
 * default handler.
 */
#include "app/AppLinks.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace velmora {

void OpenHelp(const std::string& exeFolder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(exeFolder) + QStringLiteral("/Help.html")));
}

void OpenWebPage(const char* url) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(url))); }

}  // namespace velmora

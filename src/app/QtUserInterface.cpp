/*
 * Implements the UserInterface calls with Qt's message boxes, colour dialog, file dialogs and the
 * JPEG quality dialog, each parented to the widget in parent_. File type lists arrive as
 * FileFilter entries and are turned into Qt filter strings by QtFilter. For the save dialog, the
 * chosen filter's position in that list goes back to the caller. An empty string, false or
 * Answer::Cancel stands for a dialog the user closed without choosing.
 */
#include "app/QtUserInterface.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/OpenPhotoDialog.h"
#include "document/qt/QtBitmap.h"
#include "output/JpegSimpleDialog.h"

namespace velmora {

namespace {

// Every box's title is the application's display name, or the fixed program name when none is set.
QString Title() { return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Velmora")
                                                                           : QApplication::applicationDisplayName(); }

QStringList QtFilters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const auto& f : filters) out << QtUserInterface::QtFilter(f);
  return out;
}

}  // namespace

// Example: caption "TIFF (*.tif;*.tiff)" with patterns "*.tif" and "*.tiff" is cut at " (" to
// "TIFF" and comes out as "TIFF (*.tif *.tiff)". A caption with no trailing parenthesised part is
// kept whole.
QString QtUserInterface::QtFilter(const FileFilter& filter) {
  QString caption = QString::fromStdString(filter.caption);
  // The caption carries its own "(*.a;*.b)" for the eye; Qt reads the
  // patterns from the last parenthesis and wants them separated by blanks.
  const int paren = caption.lastIndexOf(QLatin1String(" ("));
  // Both tests must hold, so a caption that only has a parenthesis in its middle is not cut.
  if (paren >= 0 && caption.endsWith(QLatin1Char(')'))) caption.truncate(paren);
  QStringList patterns;
  // "*.*" becomes "*", so that files without any dot in their names also match.
  for (const auto& p : filter.patterns) patterns << QString::fromStdString(p == "*.*" ? "*" : p);
  return caption + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void QtUserInterface::ShowMessage(const std::string& text, MessageKind kind) {
  const QString t = QString::fromStdString(text);
  switch (kind) {
    case MessageKind::Information:
      QMessageBox::information(parent_, Title(), t);
      break;
    case MessageKind::Warning:
      QMessageBox::warning(parent_, Title(), t);
      break;
    case MessageKind::Error:
      QMessageBox::critical(parent_, Title(), t);
      break;
  }
}

Answer QtUserInterface::AskYesNoCancel(const std::string& text) {
  // Escape and the close box count as Cancel.
  const auto b = QMessageBox::question(parent_, Title(), QString::fromStdString(text),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                       QMessageBox::Cancel);
  if (b == QMessageBox::Yes) return Answer::Yes;
  if (b == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

bool QtUserInterface::AskYesNo(const std::string& text) {
  // Escape and the close box count as No.
  return QMessageBox::question(parent_, Title(), QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::string QtUserInterface::GetOpenFileName(const std::string& title, const std::vector<FileFilter>& filters,
                                             int filterIndex) {
  const QStringList list = QtFilters(filters);
  // An index outside the list selects nothing, and the dialog keeps its default filter.
  const QString selected = filterIndex >= 0 && filterIndex < list.size() ? list[filterIndex] : QString();
  OpenPhotoDialog dialog(parent_, QString::fromStdString(title), list, selected);
  // A rejected dialog, or an accepted one with no selected file, returns the empty string that
  // means "cancelled".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst().toStdString();
}

std::string QtUserInterface::GetSaveFileName(const std::string& title, const std::vector<FileFilter>& filters,
                                             int& filterIndex, const std::string& fileName) {
  const QStringList list = QtFilters(filters);
  QString selected = filterIndex >= 0 && filterIndex < list.size() ? list[filterIndex] : QString();
  // Qt takes all filters as one string joined by ";;" and writes the filter the user chose back
  // into selected.
  const QString path = QFileDialog::getSaveFileName(parent_, QString::fromStdString(title),
                                                    QString::fromStdString(fileName),
                                                    list.join(QLatin1String(";;")), &selected);
  if (path.isEmpty()) return {};
  // The chosen filter is found by its text. filterIndex changes only when that text is in the
  // list, otherwise the caller's index stays.
  const int picked = list.indexOf(selected);
  if (picked >= 0) filterIndex = picked;
  return path.toStdString();
}

bool QtUserInterface::ChooseColor(Color& color) {
  const QColor c = QColorDialog::getColor(ToQColor(color), parent_);
  // Qt returns an invalid colour when the dialog is cancelled; color is then left as it was.
  if (!c.isValid()) return false;
  color = FromQColor(c);
  return true;
}

int QtUserInterface::AskJpegQuality(int quality) {
  JpegSimple dialog(parent_);
  return dialog.Ask(quality);
}

// Handles the events already waiting in the queue, then returns.
void QtUserInterface::ProcessPendingEvents() { QApplication::processEvents(); }

}  // namespace velmora

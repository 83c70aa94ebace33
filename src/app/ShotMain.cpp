// velmora-shot: the real main window with a photo opened in a given mode,
// saved as a picture, for looking at the pages and for the README's
// screenshots. Not installed.
//   velmora-shot PHOTO OUT.png [MODE [WIDTHxHEIGHT|max [SKIN [TABS:INDEX [CLICKS]]]]]
// TABS:INDEX shows page INDEX of the page control named TABS (EditPanel:3;
// "-" for none). CLICKS: buttons and check boxes clicked in order, by name
// (PortFrame,sButton10: a portrait frame's preview).
// The window runs from the program's folder (skins, templates) with a
// scratch settings folder, so nothing of the user's is touched.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "app/MainWindow.h"
#include "app/QtUserInterface.h"
#include "widgets/CanvasWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: velmora-shot PHOTO OUT.png [MODE [WIDTHxHEIGHT|max [SKIN]]]\n");
    return 2;
  }
  const QString photo = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  const int mode = argc > 3 ? std::atoi(argv[3]) : velmora::mdEdit;
  const QString size = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("877x701");
  const std::string skin = argc > 5 ? argv[5] : "";
  const QStringList tab = argc > 6 ? QString::fromLocal8Bit(argv[6]).split(QLatin1Char(':')) : QStringList();
  const QStringList clicks =
      argc > 7 ? QString::fromLocal8Bit(argv[7]).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();

  QTemporaryDir config;
  {
    std::ofstream ini((config.path() + QStringLiteral("/Conf.ini")).toStdString());
    ini << "[Base]\n";
    if (size == QStringLiteral("max")) {
      ini << "Window=Max\n";
    } else {
      const QStringList wh = size.split(QLatin1Char('x'));
      ini << "Window=Custom\nLeft=0\nTop=0\nWidth=" << wh.value(0).toInt() << "\nHeight=" << wh.value(1).toInt()
          << "\n";
    }
    if (!skin.empty() && skin != "-") ini << "Skinable=Yes\nSkin=" << skin << "\n";
    else ini << "Skinable=No\n";
  }
  velmora::QtUserInterface ui;
  velmora::MainWindow window(ui, config.path().toStdString(), QApplication::applicationDirPath().toStdString());
  ui.SetParentWidget(&window);
  window.show();
  QTimer::singleShot(600, [&] {
    if (!window.Doc().OpenFile(photo.toStdString())) {
      std::fprintf(stderr, "velmora-shot: cannot open %s\n", argv[1]);
      app.exit(1);
      return;
    }
    window.Doc().SetMode(mode);
    if (tab.size() == 2)
      if (auto* tabs = window.findChild<QTabWidget*>(tab[0])) tabs->setCurrentIndex(tab[1].toInt());
    for (const QString& name : clicks) {
      auto* button = window.findChild<QAbstractButton*>(name);
      if (!button) {
        std::fprintf(stderr, "velmora-shot: no button %s\n", qPrintable(name));
        app.exit(1);
        return;
      }
      button->click();
    }
    // VELMORA_SHOT_WAIT (ms) leaves time to work the window from outside
    // (xdotool) before it is drawn.
    const int wait = qEnvironmentVariableIsSet("VELMORA_SHOT_WAIT") ? qEnvironmentVariableIntValue("VELMORA_SHOT_WAIT") : 900;
    QTimer::singleShot(wait, [&] {
      // The whole screen when a window manager draws the frame, else the window.
      QPixmap shot = window.grab();
      if (!shot.save(out)) {
        std::fprintf(stderr, "velmora-shot: cannot write %s\n", argv[2]);
        app.exit(1);
        return;
      }
      app.exit(0);
    });
  });
  return app.exec();
}

/*
 * Builds and runs the main window around a Document it owns. The constructor reads the recent list
 * and the settings, builds the menus, the toolbar, the side panel and the status bar, then wires
 * the Document's callbacks to those widgets and applies the settings. Menu items, toolbar buttons
 * and the zoom strip forward to the Document, its canvas Imaga, or the save, print and JPEG
 * commands. The Document reports back through its callbacks, which refresh the mode selector, the
 * undo items and the status panels. The window starts transparent until the first tick of a 100 ms
 * timer, and a close writes the settings only when the Document agrees.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "widgets/CanvasWidget.h"
#include "app/AppLinks.h"
#include "app/FullScreenPreview.h"
#include "app/SidePages.h"
#include "decor/TemplateLibrary.h"
#include "widgets/ThumbnailGrid.h"
#include "app/ToolbarIcons.h"
#include "app/WindowPlacement.h"
#include "document/qt/QtBitmap.h"
#include "output/Clipboard.h"
#include "output/JpegOptimizer.h"
#include "output/PrintCommand.h"
#include "output/SaveAs.h"
#include "output/VisualJPEG.h"
#include "tools/AutoEnhanceDialog.h"
#include "tools/EffectsBrowserDialog.h"
#include "tools/ImageMenuWidget.h"

// The window's icon and the About box's banner are compiled into the
// library; a static library's resources are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(velmora); }

namespace velmora {

// The members are built in declaration order. `save_` is given `*doc_`, and `library_` reads
// `exeFolder_`, so both rely on `doc_` and `exeFolder_` being declared before them. The library is
// handed the member `exeFolder_`, not the parameter, which the initializer has moved from.
MainWindow::MainWindow(UserInterface& ui, std::string configFolder, std::string exeFolder, QWidget* parent)
    : QMainWindow(parent),
      doc_(std::make_unique<Document>(ui)),
      settings_(std::move(configFolder)),
      exeFolder_(exeFolder.empty() ? QApplication::applicationDirPath().toStdString() : std::move(exeFolder)),
      print_(std::make_unique<PrintCommand>()),
      save_(std::make_unique<SaveCommands>(*doc_)),
      library_(std::make_unique<TemplateLibrary>(TemplateLibrary::FindFolderFor(exeFolder_))) {
  InitResources();
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));
  QApplication::setApplicationDisplayName(QString::fromLatin1(kTitle));
  // Invisible while it is built and first laid out; DeferredStart shows it
  // whole at once.
  setWindowOpacity(0.0);

  // The widget shows and edits the canvas the Document owns; the window only holds the widget.
  canvas_ = new CanvasWidget(doc_->Imaga());
  canvas_->setObjectName(QStringLiteral("Imaga"));

  // The skins lie beside the program.
  skins_.SetFolder(QString::fromStdString(exeFolder_) + QStringLiteral("/Skins"));
  // The recent list and Conf.ini first: the pages are built with them. A
  // missing or unreadable file gives an empty list and the defaults.
  doc_->Recent().Load(settings_.Folder() + "/" + RecentList::kFileName);
  settings_.Load();

  // The order matters. BuildMenus creates `undo_`, `redo_` and `skinsMenu_`, and BuildStatusBar
  // creates `panels_`. Both sets are used by the calls below and by the Document's callbacks.
  BuildMenus();
  BuildToolbar();
  BuildSidePanel();
  BuildStatusBar();

  auto* central = new QWidget(this);
  body_ = new QHBoxLayout(central);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  body_->addWidget(canvas_, 1);
  body_->addWidget(sidePanel_);
  setCentralWidget(central);

  // Hooked only after the widgets exist, because the callbacks write straight into `goldTabs_`,
  // `moda_` and `panels_`.
  HookDocument();

  // Runs after `body_` is set, so SetSidePanelSide can move the side panel to the side the
  // settings name.
  ApplySettings();

  // Gives the undo and redo items their first captions and enabled state before the Document
  // reports any change.
  UpdateHistoryItems();
  UpdateStatusPanels();

  // The dialogs that live as long as the window.
  visualJpeg_ = new VisualJPEG(*doc_, ui, JpegOptimizer::TrialFolder(exeFolder_), this);
  // Created after BuildMenus because its callback runs `imageMenu_`'s Enhance command.
  effects_ = new EffectsBrowserDialog(PageContext{*doc_, settings_, exeFolder_, this, library_.get()},
                                      [this] { imageMenu_->Enhance()->Execute(); }, this);
  // Whenever the library finishes a scan, the effects browser gets the Func templates. The
  // subscription lives in `funcScanned_` as long as the window, and it exists before DeferredStart
  // begins the first scan.
  funcScanned_ = library_->Scanned.Add([this] { effects_->SetPictures(library_->Templates(TemplateFolder::Func)); });
  fullScreen_ = new FullScreenPreview(this);
  // Fires every 100 ms, but DeferredStart stops it on the first tick, so in effect it runs once
  // after the message loop starts.
  tima_ = new QTimer(this);
  tima_->setObjectName(QStringLiteral("Tima"));
  tima_->setInterval(100);
  connect(tima_, &QTimer::timeout, this, &MainWindow::DeferredStart);
  tima_->start();
}

MainWindow::~MainWindow() {
  // The canvas widget detaches itself from the canvas the document owns, so
  // it goes first; nothing of the document may call back into the window.
  delete canvas_;
  canvas_ = nullptr;
  // The pages and dialogs hold the document's logic and may let go of what
  // they gave the document (a key handler, listeners) as they go: they go
  // while it is still there.
  delete sidePanel_;
  sidePanel_ = nullptr;
  delete effects_;
  effects_ = nullptr;
  delete imageMenu_;
  imageMenu_ = nullptr;
  // The callbacks below capture `this` and the window's widgets. `doc_` is the first member
  // declared, so it is destroyed last and would otherwise still hold lambdas pointing into a
  // destroyed window.
  doc_->Imaga().OnViewChange = nullptr;
  doc_->Imaga().OnProgress = nullptr;
  doc_->OnShowPage = nullptr;
  doc_->OnFocusCanvas = nullptr;
  doc_->OnHistoryChange = nullptr;
  doc_->OnGuidanceChange = nullptr;
  doc_->OnImageChange = nullptr;
  doc_->OnSaveAs = nullptr;
}

// ---------------------------------------------------------------------------
// Building

QAction* MainWindow::AddItem(QMenu* menu, const char* caption, const QKeySequence& shortcut) {
  QAction* a = menu->addAction(QString::fromLatin1(caption));
  // An empty key sequence, the default, adds the item without a shortcut.
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  connect(AddItem(file, "Open New Photo", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered, this,
          &MainWindow::OpenNewPhoto);
  connect(AddItem(file, "Effects Browser", QKeySequence(Qt::CTRL | Qt::Key_G)), &QAction::triggered, this,
          &MainWindow::ShowEffectsBrowser);
  QAction* saveAs = AddItem(file, "Save As...", QKeySequence(Qt::CTRL | Qt::Key_S));
  // Goes through the Document's OnSaveAs rather than `save_` directly, so the menu, the toolbar
  // and the close question all take the same path. The null check covers the time before
  // HookDocument and after the destructor clears it.
  connect(saveAs, &QAction::triggered, this, [this] {
    if (doc_->OnSaveAs) doc_->OnSaveAs();
  });
  file->addSeparator();
  QMenu* exportTo = file->addMenu(QStringLiteral("Export to..."));
  // Each entry pairs a menu caption with the SaveCommands type that `save_->Export` receives.
  const std::pair<const char*, int> exports[] = {{"BMP", SaveCommands::kBmpType},
                                                 {"JPEG", SaveCommands::kJpegType},
                                                 {"PNG", SaveCommands::kPngType},
                                                 {"GIF", SaveCommands::kGifType},
                                                 {"TIFF", SaveCommands::kTiffType}};
  for (const auto& e : exports) {
    const int type = e.second;
    // The type is captured by value, so each item keeps its own format after the loop variable is
    // gone.
    connect(AddItem(exportTo, e.first), &QAction::triggered, this, [this, type] { save_->Export(type); });
  }
  connect(AddItem(file, "Optimize JPEG"), &QAction::triggered, this, [this] { visualJpeg_->Execute(); });
  connect(AddItem(file, "Print", QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered, this, &MainWindow::Print);
  file->addSeparator();
  // Closing goes through closeEvent, so Exit also asks CloseQuery and saves the settings.
  connect(AddItem(file, "Exit", QKeySequence(Qt::Key_F10)), &QAction::triggered, this, &QWidget::close);

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  // Kept as members so UpdateHistoryItems can change their text and enabled state as the history
  // moves.
  undo_ = AddItem(edit, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo_ = AddItem(edit, "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
  connect(undo_, &QAction::triggered, this, [this] { doc_->Undo(); });
  connect(redo_, &QAction::triggered, this, [this] { doc_->Redo(); });
  edit->addSeparator();
  connect(AddItem(edit, "Return To Original"), &QAction::triggered, this, [this] { doc_->ReturnToOriginal(); });
  connect(AddItem(edit, "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered, this,
          [this] { Copy(*doc_); });

  imageMenu_ = new ImageMenuWidget(PageContext{*doc_, settings_, exeFolder_, this}, bar);

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  connect(AddItem(view, "Actual Size", QKeySequence(Qt::CTRL | Qt::Key_A)), &QAction::triggered, this,
          &MainWindow::ActualSize);
  connect(AddItem(view, "Fit to Window", QKeySequence(Qt::CTRL | Qt::Key_F)), &QAction::triggered, this,
          &MainWindow::FitToWindow);
  view->addSeparator();
  connect(AddItem(view, "Background"), &QAction::triggered, this, &MainWindow::ChooseBackground);

  QMenu* skinSupport = view->addMenu(QStringLiteral("Skins Support"));
  auto* supportGroup = new QActionGroup(this);
  skinsEnabled_ = AddItem(skinSupport, "Enabled");
  skinsDisabled_ = AddItem(skinSupport, "Disabled");
  for (QAction* a : {skinsEnabled_, skinsDisabled_}) {
    a->setCheckable(true);
    supportGroup->addAction(a);
  }
  // Neither is checked until the settings or the user say so.
  supportGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // Records the choice in the settings, switches the skin engine, then refreshes the colours so
  // the change shows at once.
  connect(skinsEnabled_, &QAction::triggered, this, [this] {
    settings_.Skinable = SkinSupport::Enabled;
    skins_.SetActive(true);
    LookChanged();
  });
  connect(skinsDisabled_, &QAction::triggered, this, [this] {
    settings_.Skinable = SkinSupport::Disabled;
    skins_.SetActive(false);
    LookChanged();
  });

  // Filled from the Skins folder once the settings are read.
  skinsMenu_ = view->addMenu(QStringLiteral("Skins"));
  skinsMenu_->setObjectName(QStringLiteral("Skins"));

  QMenu* side = view->addMenu(QStringLiteral("Side Panel"));
  auto* sideGroup = new QActionGroup(this);
  panelRight_ = AddItem(side, "Right");
  panelLeft_ = AddItem(side, "Left");
  for (QAction* a : {panelRight_, panelLeft_}) {
    a->setCheckable(true);
    sideGroup->addAction(a);
  }
  // Matches the default `panelSide_`; ApplySettings later checks whichever side the settings hold.
  panelRight_->setChecked(true);
  connect(panelRight_, &QAction::triggered, this, [this] { SetSidePanelSide(PanelSide::Right); });
  connect(panelLeft_, &QAction::triggered, this, [this] { SetSidePanelSide(PanelSide::Left); });

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  // Opens Help.html in `exeFolder_`, which is never empty because the constructor falls back to
  // the executable's folder.
  connect(AddItem(help, "Help", QKeySequence(Qt::Key_F1)), &QAction::triggered, this, [this] { OpenHelp(exeFolder_); });
  connect(AddItem(help, "Tutorial"), &QAction::triggered, this, [this] { OpenWebPage(kTutorialUrl); });
  connect(AddItem(help, "Examples On The Web"), &QAction::triggered, this, [this] { OpenWebPage(kExamplesUrl); });
  connect(AddItem(help, "New Templates"), &QAction::triggered, this, [this] { OpenWebPage(kTemplatesUrl); });
  help->addSeparator();
  connect(AddItem(help, "Velmora On The Web"), &QAction::triggered, this, [this] { OpenWebPage(kHomeUrl); });
  connect(AddItem(help, "About"), &QAction::triggered, this, &MainWindow::ShowAbout);
}

void MainWindow::BuildToolbar() {
  auto* bar = new QToolBar(QStringLiteral("Toolbar"), this);
  bar->setObjectName(QStringLiteral("sPanel1"));
  bar->setMovable(false);
  bar->setFloatable(false);
  // Sized to hold the 113 by 89 buttons below, each with a 48 pixel icon over its caption.
  bar->setFixedHeight(105);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(48, 48));
  addToolBar(Qt::TopToolBarArea, bar);

  struct Button {
    const char* caption;
    ToolbarIcon icon;
    std::function<void()> action;
  };
  // Save uses the Document's OnSaveAs, like the menu item, and so needs the same null check.
  const Button buttons[] = {
      {"Open", ToolbarIcon::Open, [this] { OpenNewPhoto(); }},
      {"Effects", ToolbarIcon::Effects, [this] { ShowEffectsBrowser(); }},
      {"Preview", ToolbarIcon::Preview, [this] { ShowFullScreenPreview(); }},
      {"Save", ToolbarIcon::Save, [this] { if (doc_->OnSaveAs) doc_->OnSaveAs(); }},
      {"Print", ToolbarIcon::Print, [this] { Print(); }},
      {"Templates", ToolbarIcon::Templates, [this] { OpenWebPage(kTemplatesUrl); }},
  };
  for (const Button& b : buttons) {
    auto* t = new QToolButton(bar);
    t->setObjectName(QString::fromLatin1(b.caption));
    t->setText(QString::fromLatin1(b.caption));
    t->setIcon(MakeToolbarIcon(b.icon));
    t->setIconSize(QSize(48, 48));
    t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    t->setAutoRaise(true);
    t->setFixedSize(113, 89);
    // Every entry here has an action; the check only skips a button whose action is left empty.
    if (b.action) {
      // The `buttons` array is destroyed when BuildToolbar returns, so the slot keeps its own copy
      // of the function.
      auto action = b.action;
      connect(t, &QToolButton::clicked, this, [action] { action(); });
    }
    bar->addWidget(t);
  }
}

void MainWindow::BuildSidePanel() {
  sidePanel_ = new QWidget(this);
  sidePanel_->setObjectName(QStringLiteral("sPanel2"));
  sidePanel_->setFixedWidth(kSidePanelWidth);
  auto* v = new QVBoxLayout(sidePanel_);
  v->setContentsMargins(4, 4, 4, 4);

  moda_ = new QComboBox(sidePanel_);
  moda_->setObjectName(QStringLiteral("Moda"));
  QFont f = moda_->font();
  f.setPixelSize(16);
  moda_->setFont(f);
  // One entry per mode, so a combo index is a mode number; ModaChange and OnShowPage both rely on
  // this.
  for (int m = 0; m < kModeCount; ++m) moda_->addItem(QString::fromStdString(ModeCaption(m)));
  v->addWidget(moda_);

  goldTabs_ = new QStackedWidget(sidePanel_);
  goldTabs_->setObjectName(QStringLiteral("GoldTabs"));
  // Pages are stacked in the order BuildSidePages returns them, so page index and mode index must
  // agree: OnShowPage sets both to the same number.
  for (QWidget* page : BuildSidePages(PageContext{*doc_, settings_, exeFolder_, this, library_.get()})) goldTabs_->addWidget(page);
  v->addWidget(goldTabs_, 1);
  // Connected only after the items are added. Adding the first item to an empty combo box changes
  // its index from -1 to 0 and emits the signal, which would otherwise run SetMode during
  // construction.
  connect(moda_, &QComboBox::currentIndexChanged, this, &MainWindow::ModaChange);

  // The zoom strip.
  auto* strip = new QWidget(sidePanel_);
  strip->setObjectName(QStringLiteral("sPanel4"));
  auto* h = new QHBoxLayout(strip);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Scale"), strip));
  isc_ = new QSlider(Qt::Horizontal, strip);
  isc_->setObjectName(QStringLiteral("ISC"));
  // The slider value is the zoom in percent: 100 is actual size and 800 is eight times.
  isc_->setRange(1, 800);
  isc_->setValue(100);
  h->addWidget(isc_, 1);
  auto* actual = new QToolButton(strip);
  actual->setObjectName(QStringLiteral("ActualSizeButton"));
  actual->setToolTip(QStringLiteral("Actual Size"));
  actual->setIcon(MakeToolbarIcon(ToolbarIcon::ActualSize));
  actual->setIconSize(QSize(20, 20));
  auto* fit = new QToolButton(strip);
  fit->setObjectName(QStringLiteral("FitToWindowButton"));
  fit->setToolTip(QStringLiteral("Fit To Window"));
  fit->setIcon(MakeToolbarIcon(ToolbarIcon::FitToWindow));
  fit->setIconSize(QSize(20, 20));
  h->addWidget(actual);
  h->addWidget(fit);
  // Moving the slider sets the canvas zoom. The canvas then reports the view change back through
  // CanvasViewChange, which sets the slider to the rounded zoom.
  connect(isc_, &QSlider::valueChanged, this, &MainWindow::ISCChange);
  connect(actual, &QToolButton::clicked, this, &MainWindow::ActualSize);
  connect(fit, &QToolButton::clicked, this, &MainWindow::FitToWindow);
  v->addWidget(strip);
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("Stata"));
  bar->setSizeGripEnabled(false);
  // The size and the zoom keep their widths; the guidance (620 pixels in
  // the standard window) takes what they leave, so in a narrow window its
  // end is cut, never the zoom.
  const int widths[3] = {0, 150, 50};
  // Panel 0, the guidance, has stretch 1 and takes the spare width. Panels 1 and 2 have stretch 0
  // and keep at least 150 and 50 pixels.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QStringLiteral("StataPanel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    bar->addWidget(panels_[i], i == 0 ? 1 : 0);
  }
  // An Ignored horizontal policy lets long guidance text be cut instead of widening the status bar
  // or the window.
  panels_[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  panels_[0]->setText(QString::fromStdString(doc_->Guidance()));
  // Covers the whole status bar while an operation reports progress.
  wait_ = new QProgressBar(bar);
  wait_->setObjectName(QStringLiteral("WAIT"));
  wait_->setRange(0, 100);
  wait_->setValue(0);
  // Hidden until CanvasProgress reports a value under 100.
  wait_->hide();
}

void MainWindow::HookDocument() {
  Document& d = *doc_;
  // The Document picks the mode; this shows the page for it and moves the selector to match.
  d.OnShowPage = [this](int mode) {
    goldTabs_->setCurrentIndex(mode);
    // The selector follows without running the handler a second time.
    const QSignalBlocker block(moda_);
    moda_->setCurrentIndex(mode);
    goldTabs_->update();
  };
  d.OnFocusCanvas = [this] {
    // `canvas_` is set to null in the destructor before this callback is cleared, so a call in
    // between does nothing.
    if (canvas_) canvas_->setFocus();
  };
  d.OnHistoryChange = [this] { UpdateHistoryItems(); };
  d.OnGuidanceChange = [this](const std::string& text) { panels_[0]->setText(QString::fromStdString(text)); };
  d.OnImageChange = [this] { UpdateStatusPanels(); };
  // "Save As...", the toolbar's "Save" and the close question's "Yes".
  d.OnSaveAs = [this] { save_->SaveAs(); };
  // Each zoom or scroll change refreshes the size and scale panels and the slider; progress drives
  // the bar over the status bar.
  d.Imaga().OnViewChange = [this](ViewChangeKind) { CanvasViewChange(); };
  d.Imaga().OnProgress = [this](int percent) { CanvasProgress(percent); };
}

void MainWindow::ApplySettings() {
  const Settings& s = settings_;
  // The design size centred on the desktop, unless the settings say more.
  resize(Settings::kDesignWidth, Settings::kDesignHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    // Centres on the available area: a 1920 pixel wide desktop with a 1000 pixel window gives x =
    // (1920 - 1000) / 2 = 460.
    move(desk.x() + (desk.width() - width()) / 2, desk.y() + (desk.height() - height()) / 2);
  }
  // Whatever the settings say, the window lies within the screen.
  const QRect placed = s.CustomGeometry ? FitToDesktop(QPoint(s.Left, s.Top), QSize(s.Width, s.Height))
                                        : FitToDesktop(pos(), size());
  move(placed.topLeft());
  resize(placed.size());
  // Maximized is applied after the normal geometry is set, so that geometry stays as the size to
  // restore to.
  if (s.Window == WindowState::Maximized) setWindowState(windowState() | Qt::WindowMaximized);

  doc_->Imaga().SetBackground(s.Background);
  SetSidePanelSide(s.Panel);

  // Any other value leaves both items unchecked, which the ExclusiveOptional group allows.
  if (s.Skinable == SkinSupport::Enabled) skinsEnabled_->setChecked(true);
  if (s.Skinable == SkinSupport::Disabled) skinsDisabled_->setChecked(true);
  // Skins are on unless the settings say "No"; a Skin naming no skin
  // leaves the look as it is.
  skins_.SetActive(s.Skinable != SkinSupport::Disabled);
  if (skins_.Select(QString::fromStdString(s.Skin))) LookChanged();
  // The menu lists the skins found in the Skins folder and checks the current one. Picking a skin
  // that loads also stores its name in the settings for SaveSettings.
  FillSkinsMenu(skinsMenu_, skins_.SkinNames(), skins_.Current(), [this](const QString& name) {
    if (skins_.Select(name)) {
      settings_.Skin = name.toStdString();
      LookChanged();
    } else {  // an unreadable skin: the check goes back to the skin in use
      CheckSkinItem(skinsMenu_, skins_.Current());
    }
  });
}

void MainWindow::LookChanged() {
  // The canvas background "clBtnFace" is the skin's button face.
  SyncSystemColors(QApplication::palette());
  // Repaints the canvas viewport so a background taken from the palette shows the new colour. The
  // null check covers a call when no canvas widget exists.
  if (canvas_) canvas_->viewport()->update();
}

void MainWindow::SetSidePanelSide(PanelSide side) {
  panelSide_ = side;
  // The side panel is re-inserted at index 0 for Left, giving panel then canvas, or at index 1 for
  // Right, after the canvas. Before `body_` exists only the side and the menu check are recorded.
  if (body_) {
    body_->removeWidget(sidePanel_);
    body_->insertWidget(side == PanelSide::Left ? 0 : 1, sidePanel_);
    body_->activate();
  }
  (side == PanelSide::Left ? panelLeft_ : panelRight_)->setChecked(true);
}

// ---------------------------------------------------------------------------
// Start and close

void MainWindow::DeferredStart() {
  // The timer is stopped first so no further tick arrives. `deferredDone_` keeps a second call,
  // from the timer or from outside, from running the start again.
  tima_->stop();
  if (deferredDone_) return;
  deferredDone_ = true;
  if (settings_.StartMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  // Reveals the window after its first layout and any maximizing, so it appears already laid out.
  setWindowOpacity(1.0);
  // The template grids are filled once the window shows; their thumbnails
  // come in on the grids' own threads.
  library_->Scan();
}

bool MainWindow::event(QEvent* e) {
  // Every return to the window (its first showing, a dialog closing)
  // settles the document for the present mode.
  if (e->type() == QEvent::WindowActivate) doc_->ModaChange();
  // The progress bar is a free child of the status bar, not part of its layout, so it is resized
  // by hand to cover the bar.
  if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
    if (wait_) wait_->setGeometry(statusBar()->rect());
  }
  return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // If the Document refuses, for example over unsaved work, the window stays open and no settings
  // are written.
  if (!doc_->CloseQuery()) {
    e->ignore();
    return;
  }
  SaveSettings();
  e->accept();
}

void MainWindow::SaveSettings() {
  Settings& s = settings_;
  // Left, Top, Width and Height are written only for a normal window, so a maximized or minimized
  // close keeps the last normal geometry for the next start.
  if (isMinimized())
    s.Window = WindowState::Minimized;
  else if (isMaximized())
    s.Window = WindowState::Maximized;
  else {
    s.Window = WindowState::Normal;
    s.Left = x();
    s.Top = y();
    s.Width = width();
    s.Height = height();
  }
  s.Background = doc_->Imaga().Background();
  s.Panel = panelSide_;
  // Each falls back to the user's folder; what cannot be written anywhere
  // is told, naming the files.
  std::string error, recentError;
  // Both files are attempted even if the first fails. Two failures are joined by a newline, giving
  // "A\nB", and are shown in one message.
  s.Save(error);
  s.SaveRecent(doc_->Recent(), recentError);
  if (!recentError.empty()) error += (error.empty() ? "" : "\n") + recentError;
  if (!error.empty()) doc_->UI().ShowMessage("Velmora could not save its settings:\n" + error, MessageKind::Error);
}

// ---------------------------------------------------------------------------
// Handlers

void MainWindow::OpenNewPhoto() { doc_->OpenNewPhoto(); }

void MainWindow::ModaChange(int index) {
  // Rejects -1, which an empty combo reports, and any index past the last mode.
  if (index < 0 || index >= kModeCount) return;
  doc_->SetMode(index);
}

void MainWindow::ISCChange(int value) { doc_->Imaga().SetZoom(value); }

// 100 percent means one image pixel per screen pixel; the canvas then reports the view change,
// which moves the slider.
void MainWindow::ActualSize() { doc_->Imaga().SetZoom(100); }

void MainWindow::FitToWindow() { doc_->FitToWindow(); }

void MainWindow::UpdateHistoryItems() {
  // Caption and enabled state come from the Document, so the item text can name the step to undo
  // or redo.
  undo_->setEnabled(doc_->UndoItem().enabled);
  undo_->setText(QString::fromStdString(doc_->UndoItem().caption));
  redo_->setEnabled(doc_->RedoItem().enabled);
  redo_->setText(QString::fromStdString(doc_->RedoItem().caption));
}

void MainWindow::UpdateStatusPanels() {
  // An empty canvas (1 x 1) leaves the panels as they are.
  const LayerCanvas& c = doc_->Imaga();
  if (c.IsEmpty()) return;
  // Shows the size of layer 0, not of the current layer.
  panels_[1]->setText(QStringLiteral("%1 x %2").arg(doc_->Layer0().Width()).arg(doc_->Layer0().Height()));
  // The zoom is rounded to a whole percent: 33.4 shows as "Scale: 33%".
  panels_[2]->setText(QStringLiteral("Scale: %1%").arg(static_cast<long long>(std::nearbyint(c.Zoom()))));
}

void MainWindow::CanvasViewChange() {
  UpdateStatusPanels();
  // The slider clamps to 1..800; only a real change of its position runs
  // ISCChange, which pulls a zoom beyond the limits back to the limit.
  isc_->setValue(static_cast<int>(std::nearbyint(doc_->Imaga().Zoom())));
}

void MainWindow::CanvasProgress(int percent) {
  // 100 or more marks the end: the bar is reset to 0 and hidden.
  if (percent >= 100) {
    wait_->setValue(0);
    wait_->hide();
    return;
  }
  // The geometry is set on each report, since the status bar may have changed size since the last
  // one.
  wait_->setGeometry(statusBar()->rect());
  wait_->setValue(percent);
  wait_->show();
  wait_->raise();
  // repaint paints at once instead of waiting for the event loop, so the bar advances even before
  // the caller returns to it.
  wait_->repaint();
}

void MainWindow::ChooseBackground() {
  Color c = doc_->Imaga().Background();
  // The colour starts as the current background and is applied only if the dialog is confirmed.
  if (doc_->UI().ChooseColor(c)) doc_->Imaga().SetBackground(c);
}

// Shows layer 0 alone, without the layers above it.
void MainWindow::ShowFullScreenPreview() { fullScreen_->ShowPicture(doc_->Layer0()); }

void MainWindow::ShowEffectsBrowser() { effects_->Execute(); }

void MainWindow::Print() { print_->Run(*doc_, this); }

void MainWindow::ShowAbout() {
  // A modal box on the stack. Its labels and buttons are its children, so they go with it when
  // ShowAbout returns.
  QDialog box(this);
  box.setWindowTitle(QStringLiteral("About"));
  box.setFixedSize(396, 240);
  auto* v = new QVBoxLayout(&box);
  auto* banner = new QLabel(&box);
  banner->setPixmap(QIcon(QStringLiteral(":/velmora/velmora.png")).pixmap(64, 64));
  banner->setAlignment(Qt::AlignCenter);
  v->addWidget(banner);
  auto* text = new QLabel(QStringLiteral("Velmora decorates your photos.\n"
                                         "Adjust a photo and apply photographic effects,\n"
                                         "put it in frames, on postcards and in collages,\n"
                                         "enhance it automatically in one step,\n"
                                         "and add clip art, borders and text labels.\n"
                                         "Then save, print or copy the result."),
                          &box);
  text->setAlignment(Qt::AlignCenter);
  v->addWidget(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  v->addWidget(buttons);
  box.exec();
}

QString MainWindow::PanelText(int panel) const {
  // An index outside 0..2 gives an empty string instead of reading past the array.
  return panel >= 0 && panel < 3 ? panels_[panel]->text() : QString();
}

}  // namespace velmora

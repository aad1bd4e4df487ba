/*
 * Holds the Qt side of the cloud storage dialog. TCloudStorageWindow builds the two file trees,
 * the progress area and the button row, and passes the user's actions to a TCloudStorageController
 * that it owns. The controller answers through the TCloudStorageView overrides. Refresh pulls the
 * whole state from the controller (button states, both lists, selections, size and date texts) and
 * redraws from it. Slow work goes through TQtTaskRunner, which runs it on a pool thread and queues
 * its done step back to the runner's thread. TAuthorizeWindow is the separate sign-in notice, and
 * its Close hands the cancel back to the controller.
 */
#include "online/view/cloud_storage_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace tav::online {

namespace {

// Each tree item stores its index into the controller's list under this role, so a selection
// reaches the controller as that index and not as text.
constexpr int kIndexRole = Qt::UserRole + 1;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// ---- the task runner ------------------------------------------------------------

TQtTaskRunner::~TQtTaskRunner() {
  // Waits for every work step, so none of them calls invokeMethod on a destroyed runner. Done
  // steps that are still queued go away with the object.
  fPool.waitForDone();
}

void TQtTaskRunner::Run(std::function<void()> work, std::function<void()> done) {
  // The work runs on a pool thread. The done step is queued to this runner, so it runs on the
  // runner's own thread, and only after the work has returned.
  fPool.start([this, work = std::move(work), done = std::move(done)] {
    work();
    QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
  });
}

void TQtTaskRunner::WaitForDone() {
  fPool.waitForDone();
}

// ---- "Authorize" ----------------------------------------------------------------

TAuthorizeWindow::TAuthorizeWindow(std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), fOnClose(std::move(onClose)) {
  setWindowTitle("Authorize");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Sign in to Dropbox in your browser and allow Tavolin Express to use your Dropbox.\n"
      "This window closes by itself once you have signed in.\n\n"
      "If no browser page opened, open this address in your browser:");
  text->setWordWrap(true);
  layout->addWidget(text);
  // The field is read-only but selectable, so the user can copy the sign-in address when no
  // browser page opened.
  fAddress = new QLineEdit;
  fAddress->setReadOnly(true);
  layout->addWidget(fAddress);
  auto* buttons = new QDialogButtonBox;
  fClose = buttons->addButton(QDialogButtonBox::Close);
  // Both Close and Escape reach reject.
  connect(fClose, &QPushButton::clicked, this, &TAuthorizeWindow::reject);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

void TAuthorizeWindow::SetAddress(const std::string& url) {
  fAddress->setText(Q(url));
  fAddress->setCursorPosition(0);
}

// Hides the window instead of deleting it, so the same window serves the next sign-in.
// HideSignInWindow calls hide directly, so a sign-in that ends by itself does not run onClose.
void TAuthorizeWindow::reject() {
  hide();
  if (fOnClose) fOnClose();
}

// ---- "Dropbox" ----------------------------------------------------------------

std::string LocalDateText(std::int64_t unixSeconds) {
  // The seconds are counted from the epoch and shown in local time as the locale's short date, a
  // blank, and its long time.
  const QDateTime when = QDateTime::fromSecsSinceEpoch(unixSeconds);
  const QLocale locale;
  return (locale.toString(when.date(), QLocale::ShortFormat) + " " +
          locale.toString(when.time(), QLocale::LongFormat))
      .toStdString();
}

TCloudStorageWindow::TCloudStorageWindow(TDropboxClient& client, Prompts& prompts, UrlOpener& urls,
                                         std::function<bool(const std::string&)> isEbookOpen,
                                         std::string helpAddress, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Dropbox");
  // The controller gets this window as its view and fRunner as its task runner. fRunner is
  // declared before fController, so it is built first and destroyed last.
  fController = std::make_unique<TCloudStorageController>(
      client, prompts, urls, static_cast<TCloudStorageView&>(*this), fRunner,
      std::move(isEbookOpen), LocalDateText, std::move(helpAddress));

  auto* layout = new QVBoxLayout(this);
  auto* sides = new QHBoxLayout;
  sides->addWidget(BuildSide("Files on this device", fLocal, fLocalSize, fLocalDate), 1);
  QWidget* cloud = BuildSide("Files in Dropbox", fCloud, fCloudSize, fCloudDate);
  fOverwrite = new QCheckBox("Overwrite the file in the cloud");
  cloud->layout()->addWidget(fOverwrite);
  sides->addWidget(cloud, 1);
  layout->addLayout(sides, 1);
  fLocal->setObjectName("LocalFilesTreeView");
  fLocal->setRootIsDecorated(false);
  fCloud->setObjectName("CloudFilesTreeView");
  // The selection goes to the controller as the stored index, or -1 for none. ShowLocalFiles and
  // ShowCloudFiles block these signals while they set the selection themselves, so only the user's
  // choices reach the controller.
  connect(fLocal, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    fController->SelectLocal(item ? item->data(0, kIndexRole).toInt() : -1);
  });
  connect(fCloud, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    fController->SelectCloud(item ? item->data(0, kIndexRole).toInt() : -1);
  });
  // Refresh blocks this signal while it sets the box, so the controller's own value does not come
  // back through SetOverwrite.
  connect(fOverwrite, &QCheckBox::toggled, this,
          [this](bool on) { fController->SetOverwrite(on); });

  // The progress of a transfer, centred, with "Stop".
  fProgressArea = new QWidget;
  auto* progress = new QHBoxLayout(fProgressArea);
  progress->setContentsMargins(0, 0, 0, 0);
  fProgressText = new QLabel;
  fBar = new QProgressBar;
  fBar->setTextVisible(false);
  fBar->setMinimumWidth(240);
  auto* stop = new QPushButton("Stop");
  connect(stop, &QPushButton::clicked, this, [this] { fController->CancelTransfer(); });
  // Stop goes into fButtons, so Button("Stop") can find it like the buttons in the row.
  fButtons << stop;
  progress->addStretch(1);
  progress->addWidget(fProgressText);
  progress->addWidget(fBar);
  progress->addWidget(stop);
  progress->addStretch(1);
  fProgressArea->hide();
  layout->addWidget(fProgressArea);

  auto* row = new QHBoxLayout;
  // Refresh finds buttons by these exact captions and uses the pointer Button returns. A caption
  // changed here must therefore also be changed there.
  auto add = [&](const QString& text, auto action) {
    auto* b = new QPushButton(text);
    connect(b, &QPushButton::clicked, this, action);
    row->addWidget(b);
    fButtons << b;
    return b;
  };
  add("Connect", [this] { fController->Connect(); });
  add("Disconnect", [this] { fController->Disconnect(); });
  row->addSpacing(12);
  add("Upload", [this] { fController->Upload(); });
  add("Download", [this] { fController->Download(); });
  add("Delete", [this] { fController->Delete(); });
  row->addSpacing(12);
  add("Forget", [this] { fController->Forget(); });
  row->addStretch(1);
  add("Help", [this] { fController->Help(); });
  // Done closes the dialog with Accepted, which Execute reports as true. It is also the button
  // Enter presses.
  add("Done", [this] { done(QDialog::Accepted); })->setDefault(true);
  layout->addLayout(row);

  // Closing the Authorize window cancels the sign-in in the controller. The window is a child of
  // this dialog.
  fAuthorize = new TAuthorizeWindow([this] { fController->CancelSignIn(); }, this);
  resize(760, 480);
  // This first Refresh sets the buttons and the hints before Begin lists any files.
  Refresh();
}

TCloudStorageWindow::~TCloudStorageWindow() {
  // The work of a task uses the controller's client: it ends before the
  // controller goes.
  fController->CancelTransfer();
  // Blocks until the work of every task has returned. The transfer is asked to stop first.
  fRunner.WaitForDone();
}

QWidget* TCloudStorageWindow::BuildSide(const QString& title, TTreeView*& tree, QLabel*& size,
                                        QLabel*& date) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  tree = new TTreeView;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  layout->addWidget(tree, 1);
  auto* facts = new QHBoxLayout;
  facts->addWidget(new QLabel("Size:"));
  size = new QLabel;
  facts->addWidget(size, 1);
  facts->addWidget(new QLabel("Created:"));
  date = new QLabel;
  facts->addWidget(date, 2);
  layout->addLayout(facts);
  return box;
}

// A linear search by caption: it returns the first match, or nullptr when there is none.
QPushButton* TCloudStorageWindow::Button(const QString& text) const {
  for (QPushButton* b : fButtons)
    if (b->text() == text) return b;
  return nullptr;
}

void TCloudStorageWindow::Begin(const std::string& helpURL, const std::string& documentsPath,
                                const std::string& openEbookFileName) {
  // The controller lists the folder, and Refresh then shows the new state.
  fController->Execute(helpURL, documentsPath, openEbookFileName);
  Refresh();
}

bool TCloudStorageWindow::Execute(const std::string& helpURL, const std::string& documentsPath,
                                  const std::string& openEbookFileName) {
  Begin(helpURL, documentsPath, openEbookFileName);
  return exec() == QDialog::Accepted;
}

void TCloudStorageWindow::done(int result) {
  // Nothing goes on unseen once the window is closed.
  fController->CancelTransfer();
  // The Authorize window is a window of its own and would stay open after this dialog, so it is
  // hidden here.
  fAuthorize->hide();
  QDialog::done(result);
}

void TCloudStorageWindow::ShowLocalFiles() {
  const TCloudStorageController& c = *fController;
  // The list is rebuilt only when the names changed, so a Refresh with the same names leaves the
  // existing items alone.
  if (c.LocalNames() != fShownLocal) {
    // Blocked, so that clearing and refilling the list sends no selection changes to the
    // controller.
    const QSignalBlocker block(fLocal);
    fLocal->clear();
    for (std::size_t i = 0; i < c.LocalNames().size(); ++i) {
      auto* item = new QTreeWidgetItem(fLocal, QStringList(Q(c.LocalNames()[i])));
      item->setData(0, kIndexRole, static_cast<int>(i));
      // The tooltip reads FileNameList at the same index, so it must be at least as long as
      // LocalNames.
      item->setToolTip(0, Q(c.FileNameList()[i]));
      item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    fShownLocal = c.LocalNames();
  }
  // An empty documents path shows no hint at all.
  fLocal->SetEmptyHint(
      c.DocumentsPath().empty()
          ? QString()
          : "No ebooks (.4MD files) are in this folder:\n" + Q(c.DocumentsPath()) +
                "\n\nSelect a file in Dropbox and click Download to copy it here.");
  // The selection is set from the controller on every call, even when the list was not rebuilt. A
  // value of -1 clears it.
  const QSignalBlocker block(fLocal);
  fLocal->setCurrentItem(c.LocalSelected() >= 0 ? fLocal->topLevelItem(c.LocalSelected())
                                                : nullptr);
}

void TCloudStorageWindow::ShowCloudFiles() {
  const TCloudStorageController& c = *fController;
  std::vector<std::string> paths;
  // The paths alone decide whether the tree is rebuilt.
  for (const TCloudItem& item : c.CloudItems()) paths.push_back(item.Path);
  const QSignalBlocker block(fCloud);
  if (paths != fShownCloud) {
    fCloud->clear();
    // Items come by path, so a folder is in the tree before what it holds.
    QMap<QString, QTreeWidgetItem*> folders;
    for (std::size_t i = 0; i < c.CloudItems().size(); ++i) {
      const TCloudItem& item = c.CloudItems()[i];
      const QString path = Q(item.Path);
      // The parent is found by the path before its last "/", in lower case, which is the key
      // folders are stored under. For example, "/Books/a.4md" looks up "/books" and hangs under
      // the folder "/Books" if that came earlier. "/a.4md" looks up "", finds nothing, and goes at
      // the top level.
      QTreeWidgetItem* parent = folders.value(path.left(path.lastIndexOf('/')).toLower());
      auto* node = parent ? new QTreeWidgetItem(parent, QStringList(Q(item.Name)))
                          : new QTreeWidgetItem(fCloud, QStringList(Q(item.Name)));
      node->setData(0, kIndexRole, static_cast<int>(i));
      node->setIcon(
          0, style()->standardIcon(item.IsFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
      if (item.IsFolder) folders.insert(path.toLower(), node);
    }
    fShownCloud = std::move(paths);
  }
  // The hint depends on whether the user is signed in: an empty Dropbox, or how to connect.
  fCloud->SetEmptyHint(c.Authenticated()
                           ? "There are no files in your Dropbox yet.\n\nSelect an ebook on the "
                             "left and click Upload to copy it here."
                           : "Click Connect to sign in to Dropbox and see your files there.");
  QTreeWidgetItem* selected = nullptr;
  // Walks every node for the one whose stored index equals the controller's selection. The loop
  // does nothing when the selection is negative, and no match clears the current item.
  for (QTreeWidgetItemIterator it(fCloud); *it && c.CloudSelected() >= 0; ++it)
    if ((*it)->data(0, kIndexRole).toInt() == c.CloudSelected()) selected = *it;
  fCloud->setCurrentItem(selected);
}

void TCloudStorageWindow::Refresh() {
  const TCloudStorageController& c = *fController;
  const TCloudButtons& b = c.Buttons();
  Button("Connect")->setEnabled(b.Connect);
  Button("Disconnect")->setEnabled(b.Disconnect);
  Button("Upload")->setEnabled(b.Upload);
  Button("Download")->setEnabled(b.Download);
  Button("Delete")->setEnabled(b.Delete);
  Button("Forget")->setEnabled(b.Forget);
  // Help is shown or hidden, not disabled.
  Button("Help")->setVisible(c.HelpVisible());
  ShowLocalFiles();
  ShowCloudFiles();
  fLocalSize->setText(Q(c.LocalSizeText()));
  fLocalDate->setText(Q(c.LocalDateText()));
  fCloudSize->setText(Q(c.CloudSizeText()));
  fCloudDate->setText(Q(c.CloudDateText()));
  const QSignalBlocker block(fOverwrite);
  fOverwrite->setChecked(c.Overwrite());
}

void TCloudStorageWindow::ShowProgress(std::int64_t done, std::int64_t total,
                                       const std::string& text) {
  // Transfers report from their own thread.
  QMetaObject::invokeMethod(this, [this, done, total, text] {
    // A range of 1000 gives per-mille steps and keeps byte counts out of int. For example,
    // 3,000,000 done of 12,000,000 gives 3,000,000*1000/12,000,000 = 250. A done value above total
    // is capped at 1000, and a total of 0 shows 0.
    fBar->setRange(0, 1000);
    fBar->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total)
                             : 0);
    fProgressText->setText(Q(text));
    fProgressArea->show();
  });
}

void TCloudStorageWindow::HideProgress() {
  // Queued like ShowProgress, because a transfer's thread may call it.
  QMetaObject::invokeMethod(this, [this] { fProgressArea->hide(); });
}

void TCloudStorageWindow::ShowSignInWindow(const std::string& url) {
  // The one Authorize window is reused each time: its address is set, then it is shown and raised
  // above the dialog.
  fAuthorize->SetAddress(url);
  fAuthorize->show();
  fAuthorize->raise();
}

void TCloudStorageWindow::HideSignInWindow() {
  fAuthorize->hide();
}

}  // namespace tav::online

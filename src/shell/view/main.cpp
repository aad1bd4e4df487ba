// tavolin: the windowed program.
//
//   tavolin [files...]                  opens the ebooks named
//   tavolin --screenshot shot.png ...   starts as usual, saves a picture of the
//                                       active window once everything is drawn,
//                                       and ends
//   tavolin --startup-time ...          prints the milliseconds from the start
//                                       of the process to the drawn main window
//   tavolin --start-engine ...          presses "Start Engine" in the active
//                                       ebook window once the start-up is over
//                                       (a screenshot then waits two seconds
//                                       for the analysis)
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "core/errors.h"
#include "ebook_window/view/ebook_window.h"
#include "shell/hand_over.h"
#include "shell/view/ebook_windows.h"
#include "shell/view/main_form.h"
#include "shell/view/qt_services.h"
#include "shell/view/single_instance.h"
#include "shell/view/small_windows.h"

namespace tav {
namespace {

struct TOptions {
  std::vector<std::string> files;
  QString screenshot;
  bool startupTime = false;
  bool startEngine = false;
};

void PrintUsage(std::ostream& out) {
  out << "Usage: tavolin [--screenshot <file.png>] [--startup-time] [--start-engine] [ebook "
         "files...]\n";
}

// Returns the exit status for bad options, or -1 to go on. The arguments
// are the bytes the program was given (Qt's own options already taken out):
// file names pass on as the file system's bytes, also when they are no UTF-8.
int ParseOptions(const std::vector<std::string>& arguments, TOptions& options) {
  bool onlyFiles = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (onlyFiles || a.rfind("--", 0) != 0) {
      options.files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--screenshot" && i + 1 < arguments.size()) {
      options.screenshot = FileNameText(arguments[++i]);
    } else if (a == "--startup-time") {
      options.startupTime = true;
    } else if (a == "--start-engine") {
      options.startEngine = true;
    } else if (a == "--help") {
      PrintUsage(std::cout);
      return 0;
    } else {
      std::cerr << "tavolin: unknown option " << a << "\n";
      PrintUsage(std::cerr);
      return 2;
    }
  }
  return -1;
}

// Milliseconds since this process started, from the kernel's start time.
double MillisecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && rest >> field;) ++i;  // fields 3..21
  unsigned long long startTicks = 0;
  rest >> startTicks;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Reports when the main window has first been drawn.
class TFirstPaintWatch : public QObject {
 public:
  explicit TFirstPaintWatch(QWidget* window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      object->removeEventFilter(this);
      // After this paint and those of the children in the same pass.
      QTimer::singleShot(0, [] {
        std::printf("main window drawn after %.0f ms\n", MillisecondsSinceProcessStart());
        std::fflush(stdout);
      });
    }
    return false;
  }
};

// --screenshot: waits until the start-up is over and everything is drawn,
// or until a dialog waits for an answer, saves the active window and ends
// the program without asking anything more.
class TScreenshot : public QObject {
 public:
  TScreenshot(QString path, TQtPrompts& prompts) : fPath(std::move(path)), fPrompts(prompts) {
    if (fPath.isEmpty()) return;
    connect(&fTimer, &QTimer::timeout, this, [this] { Poll(); });
    fTimer.start(100);
    fClock.start();
  }
  bool Active() const { return !fPath.isEmpty(); }
  bool Taken() const { return fTaken; }
  int Status() const { return fStatus; }
  void Watch(TTAVMainForm* form) { fForm = form; }
  // Something else to wait for before the picture.
  void WaitFor(std::function<bool()> ready) { fReady = std::move(ready); }

 private:
  void Poll() {
    QWidget* target = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      if (++fSteadyPolls >= 3) target = modal;
    } else if (fForm && fForm->isVisible() && fForm->StartupTasksDone() && (!fReady || fReady())) {
      if (++fSteadyPolls >= 3) target = QApplication::activeWindow();
      if (fSteadyPolls >= 3 && !target) target = fForm;
    } else {
      fSteadyPolls = 0;
    }
    if (!target && fClock.elapsed() > 60000) {
      std::cerr << "tavolin: the start-up did not finish; no screenshot taken\n";
      fStatus = 1;
      Finish(modal);
      return;
    }
    if (!target) return;
    QImage picture = target->grab().toImage();
    fStatus = picture.save(fPath) ? 0 : 1;
    if (fStatus) std::cerr << "tavolin: cannot write " << fPath.toStdString() << "\n";
    Finish(modal);
  }

  void Finish(QWidget* modal) {
    fTaken = true;
    fTimer.stop();
    fPrompts.SetQuiet(true);
    if (fForm) fForm->SetQuiet(true);
    if (modal) modal->close();
    if (fForm && fForm->isVisible()) QTimer::singleShot(0, fForm, [this] { fForm->close(); });
  }

  QString fPath;
  TQtPrompts& fPrompts;
  TTAVMainForm* fForm = nullptr;
  std::function<bool()> fReady;
  QTimer fTimer;
  QElapsedTimer fClock;
  int fSteadyPolls = 0;
  bool fTaken = false;
  int fStatus = 1;
};

// --start-engine: once the start-up is over, "Start Engine" in the active
// ebook window (else the first one shown); ready two seconds later.
class TEngineStart : public QObject {
 public:
  explicit TEngineStart(TTAVMainForm& form) : fForm(form) {
    connect(&fTimer, &QTimer::timeout, this, [this] { Poll(); });
    fTimer.start(100);
  }
  bool Ready() const { return fDone && fSince.elapsed() >= 2000; }

 private:
  void Poll() {
    if (!fForm.StartupTasksDone()) return;
    fTimer.stop();
    auto* window = qobject_cast<TEbookWindow*>(QApplication::activeWindow());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TEbookWindow*>(w); !window && e && e->isVisible()) window = e;
    if (window) window->EnginePanel()->StartButton()->click();
    fDone = true;
    fSince.start();
  }

  TTAVMainForm& fForm;
  QTimer fTimer;
  QElapsedTimer fSince;
  bool fDone = false;
};

// The splash window stands for 1500 ms, or until a dialog needs the screen;
// the start-up tasks run 250 ms after it has gone and the main window shows.
class TStartup : public QObject {
 public:
  explicit TStartup(TTAVMainForm& form) : fForm(form), fSplash(std::make_unique<TSplashWindow>()) {
    fSplash->show();
    QApplication::processEvents();
    QTimer::singleShot(1500, this, [this] { SplashDone(); });
    qApp->installEventFilter(this);
  }
  void MainWindowShown() {
    fShown = true;
    Schedule();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (fSplash && event->type() == QEvent::Show && qobject_cast<QDialog*>(object)) SplashDone();
    return false;
  }

 private:
  void SplashDone() {
    if (!fSplash) return;
    fSplash->close();
    fSplash.release()->deleteLater();
    qApp->removeEventFilter(this);
    Schedule();
  }
  void Schedule() {
    if (fSplash || !fShown || fScheduled) return;
    fScheduled = true;
    QTimer::singleShot(250, &fForm, [this] { fForm.RunStartupTasks(); });
  }

  TTAVMainForm& fForm;
  std::unique_ptr<TSplashWindow> fSplash;
  bool fShown = false;
  bool fScheduled = false;
};

// A command that fails with an exception is reported and the program goes
// on; nothing thrown may unwind through the event loop.
class TTavolinApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const EAssertionFailed& e) {
      Report(e.Message() + "\r(" + e.Unit() + ")");
    } catch (const std::exception& e) {
      Report(e.what());
    }
    return false;
  }

 private:
  static void Report(const std::string& text) {
    std::cerr << "tavolin: " << text << "\n";
    TQtPrompts().Error(text);
  }
};

void UseProgramLook(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette p = app.palette();
  p.setColor(QPalette::Window, QColor(0xF6, 0xF3, 0xEF));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xFA, 0xF7, 0xF3));
  p.setColor(QPalette::Button, QColor(0xF1, 0xEC, 0xE5));
  p.setColor(QPalette::Highlight, QColor(0x8B, 0x5A, 0x2B));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x1A, 0x5F, 0xB4));
  app.setPalette(p);
}

int Run(int argc, char** argv) {
  TTavolinApplication app(argc, argv);
  UseProgramIdentity();
  app.setWindowIcon(QIcon(ProgramIcon(256)));
  TOptions options;
  if (int status = ParseOptions({argv, argv + argc}, options); status >= 0) return status;
  UseProgramLook(app);

  const TProgramFolders folders = TProgramFolders::FromEnvironment();
  // The guard's lock and socket live in the private temporary folder; where
  // that folder cannot be had, the program runs unguarded rather than talk
  // through a folder others can reach.
  std::unique_ptr<TSingleInstance> guard;
  try {
    EnsurePrivateFolder(folders.TemporaryFolder);
    guard = std::make_unique<TSingleInstance>(folders.TemporaryFolder);
  } catch (const EFileProblem& e) {
    std::cerr << "tavolin: " << e.what() << " Running without the single-instance guard.\n";
  }
  if (guard && !guard->Claim()) {
    if (guard->HandOver(HandOverTexts(options.files, std::filesystem::current_path()))) return 0;
    std::cerr << "tavolin: another Tavolin Express is running but did not answer.\n";
    return 1;
  }

  TQtPrompts prompts;
  TQtFileDialogs dialogs;
  TQtUrlOpener urls;
  TEbookWindows factory(prompts);
  TScreenshot screenshot(options.screenshot, prompts);
  TTAVMainForm form(gPreferences, folders, prompts, dialogs, urls, factory, options.files);
  factory.SetMainForm(&form);
  TStartup startup(form);
  screenshot.Watch(&form);
  std::unique_ptr<TFirstPaintWatch> paintWatch;
  if (options.startupTime) paintWatch = std::make_unique<TFirstPaintWatch>(&form);
  std::unique_ptr<TEngineStart> engineStart;
  if (options.startEngine) {
    engineStart = std::make_unique<TEngineStart>(form);
    screenshot.WaitFor([&engineStart] { return engineStart->Ready(); });
  }
  QObject::connect(&form, &TTAVMainForm::Closed, &app, &QApplication::quit);

  try {
    if (!form.Create()) return 1;
  } catch (const EAssertionFailed& e) {
    prompts.Error(e.Message());
    return 1;
  }
  if (guard)
    guard->SetReceiver([&form](const std::string& text) { form.Controller().HandOver(text); });
  if (screenshot.Taken()) {
    form.close();
    return screenshot.Status();
  }
  form.show();
  startup.MainWindowShown();
  int status = app.exec();
  return screenshot.Active() ? screenshot.Status() : status;
}

}  // namespace
}  // namespace tav

int main(int argc, char** argv) {
  return tav::Run(argc, argv);
}

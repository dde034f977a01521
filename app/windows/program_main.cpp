#include "app/windows/program_main.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/windows/globals.h"
#include "app/windows/main_window.h"
#include "sys/after_first_paint.h"
#include "sys/font_warm_up.h"
#include "sys/paths.h"
#include "sys/shutdown_routines.h"
#include "sys/worker.h"
#include "web/web_settings.h"

namespace {

// How long the end of the program waits for workers it has asked to stop.
constexpr std::chrono::milliseconds kWorkerGrace{3000};

constexpr const char* kQtTranslation = "qtbase_zh_CN";

// The program speaks Chinese whatever the system's language: Qt's own texts too (the folder
// browser, "确定" on the notices). Once per application; a missing file leaves them English.
void LoadQtTranslation() {
  if (qApp->findChild<QTranslator*>(QLatin1String(kQtTranslation))) return;
  auto* translator = new QTranslator(qApp);
  translator->setObjectName(QLatin1String(kQtTranslation));
  if (translator->load(QLatin1String(kQtTranslation),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

}  // namespace

int ProgramMain(const SiteProfile& profile, const SettingsNotes& notes) {
  // Chinese and Latin text read right without OpenType shaping (Qt still shapes the scripts
  // that need it). Unshaped, the first texts laid out skip building HarfBuzz's plans for the
  // large CJK face, about a millisecond before the window can show.
  QFont font = QApplication::font();
  font.setStyleStrategy(QFont::PreferNoShaping);
  QApplication::setFont(font);
  LoadQtTranslation();
  InitGlobals();
  RegisterShutdownRoutine(ReleaseGlobals);
  MainWindow mainWindow(profile, notes);
  // libcurl (and the many libraries it needs) loads and sets up on a thread once the window
  // is on the screen; the first transfer waits for it in WebGlobalInit. Loaded sooner, it
  // would hold up the window's own plugins, which wait for the dynamic loader it keeps busy.
  std::future<void> webSetUp;
  new AfterFirstPaint(mainWindow,
                      [&webSetUp] { webSetUp = std::async(std::launch::async, WebGlobalInit); });
  mainWindow.Load();
  // The loop ends when the last primary window has closed. Not through Qt's own quit on
  // last window: that asks every remaining window to close first, and a window that refuses
  // (the download panel, owned by MainWindow) would keep the program running for ever.
  QApplication::setQuitOnLastWindowClosed(false);
  const QMetaObject::Connection ending = QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                                                          qApp, [] { QCoreApplication::exit(0); });
  QApplication::exec();
  QObject::disconnect(ending);
  return 0;
}

int RunProgram(const SiteProfile& profile, const SettingsNotes& notes) {
  // libcurl is set up by the first transfer at the latest (WebGlobalInit), not here: the
  // window shows without waiting for it.
  ApplySiteProfile(profile);
  // A relative save directory resolves in the program's folder.
  std::error_code error;
  std::filesystem::current_path(NativePath(ProgramDirectory()), error);
  const int status = ProgramMain(profile, notes);
  StopAllWorkers(kWorkerGrace);
  RunShutdownRoutines();
  return status;
}

int RunWindows(int argc, char** argv, const SiteProfile& profile,
               const std::vector<ProfileProblem>& problems,
               const std::vector<IniProblem>& warnings) {
  // The windows show without libcurl (ProgramMain sets it up once MainWindow has painted) but
  // not without their fonts, whose configuration a thread reads meanwhile.
  StartFontWarmUp();
  QApplication app(argc, argv);
  return RunProgram(profile, {problems, warnings});
}

#include "app/windows/download_windows.h"

#include "app/windows/download_panel.h"
#include "app/windows/new_download_dialog.h"
#include "app/windows/window_names.h"
#include "sys/window_layer.h"

void RegisterDownloadWindows() {
  RegisterWindowFactory(kDownloadPanel, [](QWidget* parent) { return new DownloadPanel(parent); });
  RegisterWindowFactory(kNewDownloadDialog,
                        [](QWidget* parent) { return new NewDownloadDialog(parent); });
}

void OpenDownloadPanel() {
  LoadWindow(kDownloadPanel, kMainWindow);
  DockDownloadPanel();
}

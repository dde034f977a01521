/*
 * Registers the download windows with the window layer and keeps DownloadPanel docked against
 * MainWindow's right edge.
 */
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
  // Loading the panel with kMainWindow makes MainWindow its owner; docking follows so the panel
  // starts against the edge.
  LoadWindow(kDownloadPanel, kMainWindow);
  DockDownloadPanel();
}

void DockDownloadPanel() {
  if (!IsLoaded(kMainWindow) || !IsLoaded(kDownloadPanel)) return;
  // A main window at left 100 and width 698 puts the panel's left edge at 798, with its top equal
  // to the main window's.
  const int left = WindowLeft(kMainWindow) + WindowWidth(kMainWindow);
  const int top = WindowTop(kMainWindow);
  // The move raises the position event again; the panel is in place then and it stops.
  if (WindowLeft(kDownloadPanel) != left || WindowTop(kDownloadPanel) != top) {
    MoveWindow(kDownloadPanel, left, top);
  }
}

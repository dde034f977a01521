#pragma once
// "新建下载": the download address, the book's name and the save directory, each open to
// correction, and "下载", which saves the book and closes the dialog. At most one exists;
// MainWindow owns it. While it downloads, its caption shows the progress (the fixed form has
// no room for more) and "取消" takes the place of "下载"; the outcome goes on DownloadPanel's
// line as well.

#include <string_view>

#include "sys/form_window.h"

struct DownloadProgressShown;
struct ResolvedAddress;

// What 网站1 shows while mode (1) works out the address.
inline constexpr std::string_view kDialogAddressComing = "正在获取下载地址…";
// The caption after mode (1) found no address; 网站1's tooltip then says why.
inline constexpr std::string_view kDialogNoAddressCaption = "新建下载（未获取到下载地址）";

class NewDownloadDialog : public FormWindow {
  Q_OBJECT

 public:
  explicit NewDownloadDialog(QWidget* parent = nullptr);

  // Mode (1) has started working out the address: 网站1 is emptied and shows
  // kDialogAddressComing until ShowAddress.
  void ShowAddressComing();
  // The address mode (1) worked out, into 网站1, unless the user has typed into the box since
  // ShowAddressComing. When the site offered none, 网站1 gets "http://" as it always did, the
  // caption says so and 网站1's tooltip says why.
  void ShowAddress(const ResolvedAddress& resolved);

 protected:
  // A close during a download is carried out once the download's handler has returned; a
  // close during the dialog's own download stops that first.
  bool OnCanClose() override;

 private:
  // Checks the directory, the address and the name in that order (an empty one is named in a
  // notice), then downloads and saves; closes after a success, stays open after a failure.
  void OnDownloadClicked();
  void ShowProgress(const DownloadProgressShown& progress);

  bool downloading_ = false;
};

#include "tests/sys/qt_watchers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "sys/qt_text.h"

NoticeWatcher::NoticeWatcher(Answer answer) : answer_(answer) { qApp->installEventFilter(this); }

NoticeWatcher::~NoticeWatcher() { qApp->removeEventFilter(this); }

bool NoticeWatcher::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  // Only the Show event counts, so each box is recorded once however many other events pass;
  // returning false lets every event go on as usual.
  if (!box || event->type() != QEvent::Show) return false;
  const QWidget* owner = box->parentWidget();
  std::vector<std::string> buttons;
  for (const QAbstractButton* button : box->buttons())
    buttons.push_back(FromQString(button->text()));
  seen_.push_back({FromQString(box->text()), FromQString(box->windowTitle()),
                   owner ? FromQString(owner->objectName()) : std::string(),
                   box->windowModality() == Qt::WindowModal, box->width(), std::move(buttons)});
  if (answer_ == Answer::kClickDefault) {
    // The press is queued so it runs once control is back in the event loop with the box on
    // screen; the QPointer skips it if the box is destroyed first.
    const QPointer<QMessageBox> target(box);
    QMetaObject::invokeMethod(
        box,
        [target] {
          if (target && target->defaultButton()) target->defaultButton()->click();
        },
        Qt::QueuedConnection);
  }
  return false;
}

FolderBrowserAnswer::FolderBrowserAnswer(QString folder) : folder_(std::move(folder)) {
  qApp->installEventFilter(this);
}

FolderBrowserAnswer::~FolderBrowserAnswer() { qApp->removeEventFilter(this); }

bool FolderBrowserAnswer::eventFilter(QObject* watched, QEvent* event) {
  auto* dialog = qobject_cast<QFileDialog*>(watched);
  if (!dialog || event->type() != QEvent::Show) return false;
  titles_.push_back(FromQString(dialog->windowTitle()));
  startFolders_.push_back(dialog->directory().absolutePath().toStdString());
  const QPointer<QFileDialog> target(dialog);
  // Copied into the lambda so the queued call does not depend on this object still living.
  const QString folder = folder_;
  QMetaObject::invokeMethod(
      dialog,
      [target, folder] {
        if (!target) return;
        if (!folder.isEmpty()) {
          target->setDirectory(folder);
          static_cast<QDialog*>(target.data())->accept();  // public as a QDialog
        }
        // Cancelled, or a folder the dialog would not take: never leave the test hanging.
        if (target->isVisible()) target->reject();
      },
      Qt::QueuedConnection);
  return false;
}

OpenedPages::OpenedPages() {
  QDesktopServices::setUrlHandler("http", this, "Open");
  QDesktopServices::setUrlHandler("https", this, "Open");
}

OpenedPages::~OpenedPages() {
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("https");
}

void OpenedPages::Open(const QUrl& url) { urls_.push_back(url); }

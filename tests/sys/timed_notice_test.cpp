/*
 * Tests ShowTimedNotice, a message box that closes itself after a time-out, in front of a visible
 * TestForm that the fixture loads for each test. NoticeWatcher either presses the default button
 * at once or leaves the box to time out. It records text, title, owner, modality, width and
 * buttons, so the tests can check the defaults, the sizing and the returned identifiers.
 */
#include "sys/timed_notice.h"

#include <gtest/gtest.h>

#include <memory>

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "sys/qt_text.h"
#include "sys/tick_count.h"
#include "tests/sys/qt_watchers.h"
#include "tests/sys/test_form.h"
#include "text/code_page.h"

namespace {

class TimedNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TestForm>();
    form_->Load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  std::unique_ptr<TestForm> form_;
};

TEST_F(TimedNotice, ClosesItselfAfterItsTimeOut) {
  NoticeWatcher watcher(NoticeWatcher::Answer::kLeaveOpen);
  const std::int64_t start = TickCount();
  // A box left to time out returns kNoticeIdTimeout - 1; the tests expect each result to be a
  // button identifier minus one, so OK gives 0.
  EXPECT_EQ(ShowTimedNotice("请输入目录！", {.timeoutMs = 200}), kNoticeIdTimeout - 1);
  const std::int64_t elapsed = TickCount() - start;
  // The lower bound allows 10 ms of slack below the 200 ms time-out; the upper bound shows the
  // given time-out was used and not a much longer one.
  EXPECT_GE(elapsed, 190);
  EXPECT_LT(elapsed, 3000);
  ASSERT_EQ(watcher.Seen().size(), 1u);
  EXPECT_EQ(watcher.Seen()[0].text, "请输入目录！");
}

TEST_F(TimedNotice, OkGivesZeroAndOmittedFieldsTakeTheirDefaults) {
  NoticeWatcher watcher;
  EXPECT_EQ(ShowTimedNotice("方式（1）"), 0);
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const SeenNotice& seen = watcher.Seen()[0];
  EXPECT_EQ(seen.title, "友情提醒");
  EXPECT_EQ(seen.ownerName, "TestForm");  // the program's visible window, found for it
  EXPECT_TRUE(seen.windowModal);
}

// The window manager cuts a title its title bar cannot hold; a short text must not make the
// box that narrow.
TEST_F(TimedNotice, IsWideEnoughForItsTitle) {
  NoticeWatcher watcher;
  for (const std::string& title :
       {std::string("友情提醒"), std::string("一个长得多的标题，足有二十个字那么长")}) {
    ShowTimedNotice("x", {.title = title});
  }
  ASSERT_EQ(watcher.Seen().size(), 2u);
  for (const SeenNotice& seen : watcher.Seen()) {
    const int titleWidth = form_->fontMetrics().horizontalAdvance(ToQString(seen.title));
    // Each box must be at least 100 pixels wider than its title in the form's font; on failure the
    // title is printed converted to UTF-8.
    EXPECT_GE(seen.width, titleWidth + 100) << GbkToUtf8(seen.title);
  }
}

TEST_F(TimedNotice, SuppliedValuesAreUsedEvenWhenEmpty) {
  NoticeWatcher watcher;
  // An empty title and a null WindowHandle are taken as given instead of being replaced by the
  // defaults, and with no owner the box is not window-modal.
  EXPECT_EQ(ShowTimedNotice("x", {.title = "", .owner = WindowHandle()}), 0);
  ASSERT_EQ(watcher.Seen().size(), 1u);
  EXPECT_EQ(watcher.Seen()[0].title, "");
  EXPECT_EQ(watcher.Seen()[0].ownerName, "");  // a supplied null owner: no owner at all
  EXPECT_FALSE(watcher.Seen()[0].windowModal);
}

TEST_F(TimedNotice, ASuppliedZeroTimeOutClosesAtOnce) {
  NoticeWatcher watcher(NoticeWatcher::Answer::kLeaveOpen);
  EXPECT_EQ(ShowTimedNotice("x", {.timeoutMs = 0}), kNoticeIdTimeout - 1);
}

TEST_F(TimedNotice, TheOwnerIsBlockedWhileTheBoxIsUp) {
  NoticeWatcher watcher(NoticeWatcher::Answer::kLeaveOpen);
  bool ownerBlocked = false;
  // Fires 50 ms into the 300 ms box, inside its event loop: it records whether the active modal
  // widget is owned by the form, then clicks the form's button while the box is up.
  QTimer::singleShot(50, [&] {
    ownerBlocked = QApplication::activeModalWidget() != nullptr &&
                   QApplication::activeModalWidget()->parentWidget() == form_.get();
    QTest::mouseClick(FindControl("TestForm", "按钮1"), Qt::LeftButton);
  });
  ShowTimedNotice("点这个没效果的！！！纯用来看的",
                  {.owner = NativeHandle("TestForm"), .timeoutMs = 300});
  EXPECT_TRUE(ownerBlocked);
  EXPECT_EQ(watcher.Seen().at(0).ownerName, "TestForm");
}

TEST_F(TimedNotice, StyleButtonsGiveThePlatformsIdentifiers) {
  // OK/Cancel with the second button as default: the watcher presses Cancel (2).
  NoticeWatcher watcher;
  EXPECT_EQ(ShowTimedNotice("x", {.style = 0x101}), kNoticeIdCancel - 1);
  EXPECT_EQ(ShowTimedNotice("x", {.style = 4}), 6 - 1);  // Yes/No: Yes
}

TEST_F(TimedNotice, AnOwnerDestroyedMeanwhileTakesTheBoxAlong) {
  NoticeWatcher watcher(NoticeWatcher::Answer::kLeaveOpen);
  auto owner = std::make_unique<TestForm>(nullptr, "Owner");
  owner->Load();
  // The owner is destroyed 50 ms into a 2000 ms time-out; the box goes with it and reports Cancel
  // instead of the time-out.
  QTimer::singleShot(50, [&] { owner.reset(); });
  EXPECT_EQ(ShowTimedNotice("x", {.owner = WindowHandle(owner.get()), .timeoutMs = 2000}),
            kNoticeIdCancel - 1);
}

}  // namespace

// The window built in-process: what X cannot show of it.
#include "window/frm_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "common/state/state.h"
#include "common/store/dial_set.h"
#include "qt_app.h"
#include "support/fake_ras_dial.h"

namespace {

using varnel::testing::App;

// Each case is twips / 1440 × dpi, rounded to the nearest pixel. At 96 dpi, 3255 gives 217 and
// 1590 gives 106. At 120 dpi, 1395 gives 116.25 → 116. At 144 dpi, 465 gives 46.5 → 47, so a half
// goes up. Zero stays zero.
TEST(FrmMainTest, TwipsScaleWithTheScreenResolution) {
  struct Case {
    int twips;
    double dpi;
    int pixels;
  } cases[] = {{3255, 96, 217}, {1590, 96, 106}, {1395, 120, 116}, {465, 144, 47}, {0, 96, 0}};
  for (const Case& c : cases) EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips;
}

TEST(FrmMainTest, ControlsCaptionsAndLayout) {
  App();
  frmMain form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("自動釣銭機元金解除"));
  // Minimum and maximum are equal, which fixes the size at 3255 × 1590 twips at 96 dpi, the first
  // two cases above.
  EXPECT_EQ(form.minimumSize(), QSize(217, 106));
  EXPECT_EQ(form.maximumSize(), QSize(217, 106));

  // One row per control: its caption and its geometry in pixels.
  struct Control {
    QWidget* widget;
    QString caption;
    QRect geometry;
  } controls[] = {
      {form.cmd_Kelvar, QStringLiteral("実行"), QRect(10, 12, 93, 31)},
      {form.Command1, QStringLiteral("終了"), QRect(110, 12, 93, 31)},
      {form.Label1, QStringLiteral("2014/08/22版"), QRect(6, 50, 201, 23)},
      {form.Label10, QStringLiteral("-----Varnel System-----"), QRect(6, 76, 201, 23)},
  };
  // Buttons are checked for their text and Enter handling. Any other control must be a QLabel, or
  // the ASSERT ends this test.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(button->text(), c.caption);
      EXPECT_FALSE(button->isDefault());
      EXPECT_TRUE(button->autoDefault()) << "the focused button takes Enter";
    } else {
      auto* label = qobject_cast<QLabel*>(c.widget);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text(), c.caption);
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
      EXPECT_FALSE(label->autoFillBackground());
      EXPECT_EQ(label->font().pointSize(), 12);
      EXPECT_EQ(label->font().families().front(), QStringLiteral("ＭＳ Ｐゴシック"));
      // The face actually used draws Japanese.
      QFontInfo used(label->font());
      // QFontInfo reports the face that was actually resolved, which may not be the one requested,
      // so any of three name fragments is accepted.
      EXPECT_TRUE(used.family().contains("CJK") || used.family().contains("ゴシック") ||
                  used.family().contains("Gothic"))
          << used.family().toStdString();
    }
  }
  EXPECT_TRUE(form.Label1->alignment() & Qt::AlignRight);
  EXPECT_FALSE(form.Label1->font().bold());
  EXPECT_TRUE(form.Label10->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(form.Label10->font().bold());
  // Tab from 実行 reaches 終了. kelvar_test's Tab-then-Return case relies on this order.
  EXPECT_EQ(form.cmd_Kelvar->nextInFocusChain(), form.Command1);
}

TEST(FrmMainTest, FixedToolWindowWithoutControlBox) {
  App();
  frmMain form;
  Qt::WindowFlags flags = form.windowFlags();
  // The window type must be exactly Qt::Tool, with the title bar kept and none of the four
  // title-bar controls below.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
    EXPECT_FALSE(flags & hint) << hint;
  }
}

TEST(FrmMainTest, SecondInstanceMessage) {
  App();
  std::unique_ptr<QMessageBox> box(MakeAlreadyRunningBox());
  // Clearing the attribute means a close would not delete the box that the unique_ptr also
  // deletes.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(box->text(), QStringLiteral("既に起動中です。"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Kelvar"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

TEST(FrmMainTest, DialTimerTicksEverySecondWhileDialSetWaits) {
  App();
  // The state is process-wide, so it is reset before and after, leaving other tests a clean start.
  varnel::ResetState();
  frmMain form;
  auto dial = std::make_unique<varnel::testing::FakeRasDial>();
  // The fake line comes up only once DialSet's counter reaches 2. DialSet must therefore wait
  // through two ticks, and the 1500 ms floor below leaves room for ticks firing a little early.
  dial->comes_up = [] { return varnel::State().DialCount.ToInt32() >= 2; };
  varnel::State().RasDial = std::move(dial);
  varnel::State().ConKind = 1;
  varnel::State().ConDial = "店舗回線";
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(varnel::DialSet(form), 0);
  EXPECT_EQ(varnel::State().DialCount.ToInt32(), 2);
  EXPECT_GE(clock.elapsed(), 1500) << "two ticks of about a second each";
  // The timer is found by its object name among the form's children.
  auto* timer = form.findChild<QTimer*>(QStringLiteral("DialTimer"));
  ASSERT_TRUE(timer);
  EXPECT_FALSE(timer->isActive()) << "stopped after the wait";
  varnel::ResetState();
}

}  // namespace

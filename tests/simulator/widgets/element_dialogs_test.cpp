/*
 * Drives the add-element dialog and the scale dialog through their widgets inside a
 * PictureFixture, whose services_ supply the series and query object and whose messages_ records
 * every message shown. The add-element tests check which name and address pairs are accepted and
 * the code each one yields. They also check which field gets focus after a refusal, and how typed
 * digits move from the name box to the address box. The scale tests check that out-of-range input
 * is refused rather than clamped, that the start value and the arrows wrap within 1 to 40, and
 * where the arrows sit beside the edit box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "add_element_dialog.h"
#include "module_test_support.h"
#include "scale_dialog.h"
#include "texts/string_table.h"

namespace picture_test {
namespace {

class AddElementDialogTest : public PictureFixture {
 protected:
  // The dialog is shown and pending events are processed so that focus changes and key clicks in
  // the tests act on a live window.
  void SetUp() override {
    PictureFixture::SetUp();
    services_.series = "RV50";
    dialog_.show();
    QCoreApplication::processEvents();
  }

  // Types `text` key by key into whichever field has the focus, as a user
  // at the keyboard does.
  void type(const QString& text) {
    for (QChar c : text) {
      QWidget* target = dialog_.focusWidget();
      ASSERT_NE(target, nullptr);
      // The character is sent as a Latin-1 key, so only characters Latin-1 can hold can be typed
      // this way.
      QTest::keyClick(target, c.toLatin1());
    }
  }

  // Sets both fields directly, skipping the key-by-key handling that type exercises.
  void enter(const QString& name, const QString& address) {
    dialog_.nameBox()->setEditText(name);
    dialog_.addressBox()->setText(address);
  }

  bool focusOnName() const {
    QWidget* focus = dialog_.focusWidget();
    // The name box is an editable combo box whose inner line edit can hold the focus, so focus on
    // any child of the box also counts.
    return focus == dialog_.nameBox() || dialog_.nameBox()->isAncestorOf(focus);
  }

  CAddElementDlg dialog_;
};

TEST_F(AddElementDialogTest, AcceptsTheOfferedElementsInAnyCase) {
  struct Case {
    const char* name;
    const char* address;
    std::uint32_t code;
  };
  // Each case gets a fresh dialog so that one acceptance cannot affect the next; " X " and "sm"
  // show that case and surrounding spaces in the name do not matter.
  for (const Case& c :
       {Case{"sm", "200", 0x800C8}, Case{" X ", "17", 0x1000F}, Case{"T", "255", 0x1000FF},
        Case{"c", "0", 0x200000}, Case{"S", "991", 0x4003DF}, Case{"Y", "377", 0x200FF}}) {
    CAddElementDlg dialog;
    dialog.show();
    dialog.nameBox()->setEditText(c.name);
    dialog.addressBox()->setText(c.address);
    dialog.onOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name << c.address;
    EXPECT_EQ(dialog.code(), c.code) << c.name << c.address;
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(AddElementDialogTest, RefusesWithMessage61468AndFocusOnTheFaultyField) {
  struct Case {
    const char* name;
    const char* address;
    bool name_at_fault;
  };
  for (const Case& c :
       {Case{"", "1", true}, Case{"D", "10", true}, Case{"LM", "1", true}, Case{"SD", "1", true},
        Case{"X", "", false}, Case{"X", "8", false}, Case{"X", "18", false},
        Case{"Y", "400", false}, Case{"S", "992", false}, Case{"M", "2000", false}}) {
    // One shared dialog serves every case: it stays open after each refusal, so only the messages
    // need clearing between cases.
    messages_.shown.clear();
    enter(c.name, c.address);
    dialog_.onOk();
    EXPECT_NE(dialog_.result(), QDialog::Accepted) << c.name << c.address;
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(messages_.ids(), std::vector<unsigned>{strings::kElementInputError})
        << c.name << c.address;
    // Empty, unknown or malformed names leave focus on the name box; an empty address, or one the
    // element does not have, moves focus to the address box.
    EXPECT_EQ(focusOnName(), c.name_at_fault) << c.name << c.address;
  }
}

TEST_F(AddElementDialogTest, WithoutAQueryObjectTheAddressIsRefused) {
  // Without a query object the address cannot be checked, so the address is refused even though M1
  // would otherwise be valid.
  services_.query = nullptr;
  enter("M", "1");
  dialog_.onOk();
  EXPECT_EQ(messages_.ids(), std::vector<unsigned>{strings::kElementInputError});
  EXPECT_EQ(dialog_.focusWidget(), dialog_.addressBox());
}

TEST_F(AddElementDialogTest, TypingX10IntoTheNameMovesTheDigitsToTheAddress) {
  dialog_.nameBox()->setFocus();
  dialog_.addressBox()->setText("77");
  // A digit typed into the name box moves it and the digits after it to the address box, replacing
  // the 77 already there, and the focus moves too.
  type("X10");
  EXPECT_EQ(dialog_.nameBox()->currentText(), "X");
  EXPECT_EQ(dialog_.addressBox()->text(), "10");
  EXPECT_EQ(dialog_.focusWidget(), dialog_.addressBox());
  // The address box takes digits only, at most four.
  type("a5-");
  EXPECT_EQ(dialog_.addressBox()->text(), "105");
  type("678");
  EXPECT_EQ(dialog_.addressBox()->text(), "1056");
  // Removes the 6 to leave 105.
  dialog_.addressBox()->backspace();
  dialog_.onOk();
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_EQ(dialog_.code(), 0x10045u);  // X105 is element 0o105 = 69
}

TEST_F(AddElementDialogTest, ChoosingANameMovesTheFocusToTheAddress) {
  dialog_.addressBox()->setText("12");
  dialog_.nameBox()->setFocus();
  dialog_.nameBox()->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's choice
  // from the list would.
  emit dialog_.nameBox()->activated(2);
  EXPECT_EQ(dialog_.focusWidget(), dialog_.addressBox());
  // The address already there is left selected, so the next keystroke replaces it.
  EXPECT_EQ(dialog_.addressBox()->selectedText(), "12");
}

class ScaleDialogTest : public PictureFixture {};

TEST_F(ScaleDialogTest, RefusesOutOfRangeValuesInsteadOfClampingThem) {
  // The 20-digit text overflows any integer type and must still be refused with the out-of-range
  // message; the empty text shows a message whose id is not checked.
  for (const char* text : {"0", "41", "99999999999999999999", ""}) {
    CScaleDlg dialog(5);
    dialog.show();
    messages_.shown.clear();
    dialog.edit()->setText(text);
    dialog.onOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << text;
    // A refusal leaves scale() at the value the constructor was given.
    EXPECT_EQ(dialog.scale(), 5u) << text;
    ASSERT_EQ(messages_.shown.size(), 1u) << text;
    if (*text != '\0') {
      EXPECT_EQ(messages_.shown[0].id, strings::kIntegerOutOfRange) << text;
    }
  }
  CScaleDlg dialog(5);
  dialog.edit()->setText("40");
  dialog.onOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.scale(), 40u);
}

TEST_F(ScaleDialogTest, StartsInsideTheRangeAndWrapsAtItsEnds) {
  // Out-of-range start values become 1, both in the edit box and in scale().
  EXPECT_EQ(CScaleDlg(99).edit()->text(), "1");
  EXPECT_EQ(CScaleDlg(0).scale(), 1u);
  CScaleDlg dialog(40);
  EXPECT_EQ(dialog.edit()->text(), "40");
  QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.edit()->text(), "1");
  QTest::mouseClick(dialog.downButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.edit()->text(), "40");
  QTest::keyClick(dialog.edit(), Qt::Key_Down);
  EXPECT_EQ(dialog.edit()->text(), "39");
  QTest::keyClick(dialog.edit(), 'x');
  EXPECT_EQ(dialog.edit()->text(), "39");
}

// The up-down arrows stand against the edit box's right edge, as tall as
// the box, one above the other; a screenshot shows the dialog.
TEST_F(ScaleDialogTest, ArrowsStandAgainstTheEditBoxAtItsHeight) {
  CScaleDlg dialog(5);
  dialog.show();
  QCoreApplication::processEvents();
  const QRect edit = dialog.edit()->geometry();
  const QRect up(dialog.upButton()->mapTo(&dialog, QPoint(0, 0)), dialog.upButton()->size());
  const QRect down(dialog.downButton()->mapTo(&dialog, QPoint(0, 0)), dialog.downButton()->size());
  // QRect::right() is left + width - 1, so right() + 1 means the arrows touch the box with no gap.
  EXPECT_EQ(up.left(), edit.right() + 1);
  EXPECT_EQ(down.left(), edit.right() + 1);
  EXPECT_EQ(up.top(), edit.top());
  EXPECT_EQ(down.top(), up.bottom() + 1);
  EXPECT_EQ(down.bottom(), edit.bottom());
  EXPECT_LE(up.width(), edit.height());
  // The directory is created first because saving fails when it does not exist.
  QDir().mkpath(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(dialog.grab().save(RV_SCREENSHOT_DIR "/scale_dialog.png"));
}

}  // namespace
}  // namespace picture_test

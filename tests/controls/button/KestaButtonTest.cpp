/*
 * Checks how captions are split into lines with an access key, and how a button answers mouse,
 * space and Alt access-key input. A parameterised table runs parseCaption on raw captions: '&'
 * marks the key, '&&' gives a literal ampersand and '||' breaks the line. ButtonTest puts two
 * buttons, "&Send" and "Other", in a vertical layout inside a window that is shown and made
 * active, so that keyboard input reaches it. Each test then counts Click signals while it changes
 * focus, enabled state, visibility or caption.
 */
#include "controls/button/KestaButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The expected parse: the lines with markers removed, the access key in upper case, and its line
// and position, both -1 when there is no key.
struct CaptionCase {
    const char* caption;
    QStringList lines;
    QChar key;
    int line;
    int pos;
};

// Names a failing case by its quoted caption.
void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << '"' << c.caption << '"';
}

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, ParsesAccessKeyAmpersandsAndLineBreaks)
{
    const CaptionCase& c = GetParam();
    // The position counts within the cleaned line: "&&&Open" becomes "&Open" with O at 1, in "&One
    // &Two" the later marker wins at 4, and a trailing '&' marks nothing.
    const CaptionParts parts = parseCaption(QString::fromUtf8(c.caption));
    EXPECT_EQ(parts.lines, c.lines);
    EXPECT_EQ(parts.accessKey, c.key);
    EXPECT_EQ(parts.accessLine, c.line);
    EXPECT_EQ(parts.accessPos, c.pos);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionTest,
    ::testing::Values(CaptionCase{"&Send", {"Send"}, QChar('S'), 0, 0},
                      CaptionCase{"Edit && Save", {"Edit & Save"}, QChar(), -1, -1},
                      CaptionCase{"&&&Open", {"&Open"}, QChar('O'), 0, 1},
                      CaptionCase{"Re-&send||now", {"Re-send", "now"}, QChar('S'), 0, 3},
                      CaptionCase{"Import SMS||from &file", {"Import SMS", "from file"}, QChar('F'), 1, 5},
                      CaptionCase{"&One &Two", {"One Two"}, QChar('T'), 0, 4},
                      CaptionCase{"End&", {"End"}, QChar(), -1, -1},
                      CaptionCase{"", {""}, QChar(), -1, -1}));

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        button = new KestaButton(QStringLiteral("&Send"), &window);
        other = new KestaButton(QStringLiteral("Other"), &window);
        layout->addWidget(button);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    KestaButton* button = nullptr;
    KestaButton* other = nullptr;
};

TEST_F(ButtonTest, LeftClickSpaceAndAccessKeyRaiseClick)
{
    QSignalSpy clicks(button, &KestaButton::Click);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // A right click raises no Click.
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 1);

    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);

    other->setFocus();
    // Alt+S clicks the button even while the other button has focus.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(ButtonTest, DisabledOrHiddenButtonRaisesNothing)
{
    QSignalSpy clicks(button, &KestaButton::Click);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);

    button->setEnabled(true);
    button->setVisible(false);
    // A hidden button ignores its access key as well.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ButtonTest, ChangingTheCaptionMovesTheAccessKey)
{
    QSignalSpy clicks(button, &KestaButton::Click);
    button->setCaption(QStringLiteral("&Pause"));
    EXPECT_EQ(button->Caption(), QStringLiteral("&Pause"));
    // After the caption change the old key S no longer clicks; the new key P does.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace

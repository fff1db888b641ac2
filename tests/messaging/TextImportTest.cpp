#include "SendWindowFixture.h"

#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

using platform::MsgIcon;

class TextImport : public SendWindowTest {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(programFolder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(TextImport, OpensTheSampleFolderAndReadsEachKindOfFileIntoTheEditor)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const std::vector<Case> cases = {
        {"UTF-16LE", QByteArray("\xFF\xFEH\0i\0 \0:&", 10), QString::fromUtf8("Hi \xE2\x98\xBA")},
        {"UTF-16LE mark only", QByteArray("\xFF\xFE"), ""},
        {"UTF-16LE odd byte dropped", QByteArray("\xFF\xFEO\0K\0!", 7), "OK"},
        {"one byte", QByteArray("A"), "A"},
        {"one Windows-1252 byte", QByteArray("\xE9"), QString::fromUtf8("\xC3\xA9")},
        {"UTF-8", QByteArray("Grüße €5"), QString::fromUtf8("Grüße €5")},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + "Café", QString::fromUtf8("Café")},
        {"Windows-1252", QByteArray("\x80") + "5 \x96 caf\xE9", QString::fromUtf8("€5 – café")},
        {"Windows-1252 line ends", QByteArray("one\r\ntwo"), "one\ntwo"},
        {"empty", QByteArray(), ""},
    };
    frmMain& form = load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.txtUnicode->setText("previous");
        dialogs.clear();
        dialogs.answerFile(writeFile("message.txt", c.bytes));
        emit form.cmdOpenUnicodeFile->Click();
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().title, "Open");
        EXPECT_EQ(dialogs.last().folder, QDir(programFolder()).filePath("SampleUnicodeTextFiles"));
        EXPECT_EQ(dialogs.last().filter, "Text Files (*.txt)");
        EXPECT_EQ(form.txtUnicode->Text(), c.text);
        EXPECT_EQ(form.txtMsgLength->text(), QString::number(160 - c.text.length()));
    }
}

TEST_F(TextImport, CancellingChangesNothingAndAnUnreadableFileIsReported)
{
    frmMain& form = load();
    form.txtUnicode->setText("keep");
    emit form.cmdOpenUnicodeFile->Click();  // no file chosen
    EXPECT_EQ(form.txtUnicode->Text(), "keep");

    dialogs.answerFile(QDir(programFolder()).filePath("vanished.txt"));
    emit form.cmdOpenUnicodeFile->Click();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains("vanished.txt"));
    EXPECT_EQ(form.txtUnicode->Text(), "keep");
}

TEST(SampleTexts, EachShippedSampleReadsAsAWholeMessage)
{
    const QDir folder(QStringLiteral(KESTA_SAMPLE_TEXTS_DIR));
    const QStringList files = folder.entryList({"*.txt"}, QDir::Files);
    ASSERT_GE(files.size(), 2);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QString> text = platform::readTextFile(folder.filePath(name));
        ASSERT_TRUE(text.has_value());
        EXPECT_FALSE(text->isEmpty());
        EXPECT_LE(text->length(), 160);
        EXPECT_FALSE(text->contains(QChar(0xFFFD)));
        EXPECT_FALSE(text->contains(QChar(0xFEFF)));
    }
}

}  // namespace

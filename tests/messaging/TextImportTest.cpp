/*
 * Tests importing a text file into the message editor through the open button, and the reader
 * behind it. Each case writes bytes into the program folder, queues that path as the open dialog's
 * answer, clicks the button, and then checks the dialog's settings, the editor text, the length
 * counter, or the error box. Shared fixture state (`dialogs`, the loaded form) is reset or
 * overwritten at the start of each case so that results from one case cannot leak into the next.
 * The last two tests call `platform::readTextFile` directly on a size boundary and on the shipped
 * samples.
 */
#include "SendWindowFixture.h"

#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

using platform::MsgIcon;

class TextImport : public SendWindowTest {
protected:
    // Writes the bytes and returns the path even if opening failed, so a failed open is only
    // recorded and the case still runs. The QFile is closed when it goes out of scope, so the
    // bytes are on disk before the caller clicks.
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
    // The expected texts show the rules. A trailing odd UTF-16 byte is dropped. An unpaired
    // surrogate becomes U+FFFD. A mark alone, or no bytes at all, gives empty text. UTF-16 is
    // recognised without a mark. Bytes that are not UTF-8 read as Windows-1252. CRLF becomes LF.
    const std::vector<Case> cases = {
        {"UTF-16LE", QByteArray("\xFF\xFEH\0i\0 \0:&", 10), QString::fromUtf8("Hi \xE2\x98\xBA")},
        {"UTF-16LE mark only", QByteArray("\xFF\xFE"), ""},
        {"UTF-16LE odd byte dropped", QByteArray("\xFF\xFEO\0K\0!", 7), "OK"},
        {"UTF-16BE", QByteArray("\xFE\xFF\0H\0i\0 &:", 10), QString::fromUtf8("Hi \xE2\x98\xBA")},
        {"UTF-16LE with an unpaired surrogate", QByteArray("\xFF\xFEO\0\x3D\xD8K\0\x00\xDC", 10),
         QStringLiteral("O\uFFFDK\uFFFD")},
        {"UTF-16BE with an unpaired surrogate", QByteArray("\xFE\xFF\xD8\x3D\0!", 6), QStringLiteral("\uFFFD!")},
        {"UTF-16LE without a mark", QByteArray("H\0i\0 \0:&", 8), QString::fromUtf8("Hi \xE2\x98\xBA")},
        {"UTF-16BE without a mark", QByteArray("\0H\0i\0 &:", 8), QString::fromUtf8("Hi \xE2\x98\xBA")},
        {"Cyrillic UTF-16LE without a mark", QByteArray("\x1F\x04\x40\x04 \0\x3C\x04", 8),
         QString::fromUtf8("Пр м")},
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
        // Set before each read so that a case expecting empty text proves the editor was
        // overwritten rather than left alone.
        form.txtUnicode->setText("previous");
        // Cleared each round so the box count below covers only this click.
        dialogs.clear();
        dialogs.answerFile(writeFile("message.txt", c.bytes));
        emit form.cmdOpenUnicodeFile->Click();
        // Exactly one box, the open dialog, means no error was shown.
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().title, "Open");
        EXPECT_EQ(dialogs.last().folder, QDir(programFolder()).filePath("SampleUnicodeTextFiles"));
        EXPECT_EQ(dialogs.last().filter, "Text Files (*.txt)");
        EXPECT_EQ(form.txtUnicode->Text(), c.text);
        // The counter shows 160 minus the text length. For "OK" that is 158.
        EXPECT_EQ(form.txtMsgLength->text(), QString::number(160 - c.text.length()));
    }
}

TEST_F(TextImport, CancellingChangesNothingAndAnUnreadableFileIsReported)
{
    frmMain& form = load();
    form.txtUnicode->setText("keep");
    // Nothing is queued with answerFile, so the dialog returns no file and the editor must keep
    // its text.
    emit form.cmdOpenUnicodeFile->Click();  // no file chosen
    EXPECT_EQ(form.txtUnicode->Text(), "keep");

    // This file is never written, so the read fails and a Critical box must name it.
    dialogs.answerFile(QDir(programFolder()).filePath("vanished.txt"));
    emit form.cmdOpenUnicodeFile->Click();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains("vanished.txt"));
    EXPECT_EQ(form.txtUnicode->Text(), "keep");
}

TEST_F(TextImport, OnlyAnOrdinaryTextFileOfAtMostOneMegabyteIsRead)
{
    const QDir folder(programFolder());
    struct Case {
        const char* name;
        std::function<QString()> make;
        QString reason;
    };
    // Shared by the pipe, the device link and the folder. They differ in kind, but all get this
    // one reason.
    const QString notAFile = "it is not an ordinary file (it may be a pipe, a device or a folder).";
    const std::vector<Case> cases = {
        {"a pipe nobody writes", [&] {
             const QString path = folder.filePath("pipe.txt");
             // A FIFO with no writer: a blocking read would wait forever, so this case only ends
             // if the file's kind is refused before reading.
             EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         }, notAFile},
        {"a link to an endless device", [&] {
             const QString path = folder.filePath("zero.txt");
             // The link is followed. The reason expected is the one for not being an ordinary
             // file, not the size limit, although /dev/zero never ends.
             EXPECT_TRUE(QFile::link("/dev/zero", path));
             return path;
         }, notAFile},
        {"a folder", [&] {
             EXPECT_TRUE(folder.mkdir("folder.txt"));
             return folder.filePath("folder.txt");
         }, notAFile},
        {"one byte over the limit", [&] { return writeFile("large.txt", QByteArray(platform::kMaxTextFileBytes + 1, 'a')); },
         "it holds 1048577 bytes, and a message file may hold at most 1 MB (1048576 bytes)."},
        {"NUL characters", [&] { return writeFile("nul.txt", QByteArray("Hello\0World", 11)); },
         "it holds NUL characters, so it is not a text file."},
        {"NUL characters in UTF-16", [&] { return writeFile("nul16.txt", QByteArray("\xFF\xFEH\0\0\0i\0", 8)); },
         "it holds NUL characters, so it is not a text file."},
    };
    frmMain& form = load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.txtUnicode->setText("keep");
        dialogs.clear();
        // The file is made inside the loop, after the clear, so each case's path exists only from
        // its own round.
        const QString path = c.make();
        dialogs.answerFile(path);
        emit form.cmdOpenUnicodeFile->Click();
        // Two boxes: the open dialog, then the error.
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        EXPECT_EQ(dialogs.last().text,
                  "Can not read the file " + QDir::toNativeSeparators(path) + ": " + c.reason);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(form.txtUnicode->Text(), "keep");
    }
}

// The limit is inclusive. With single-byte 'a' content, each byte is one character, so the text
// length equals kMaxTextFileBytes.
TEST(TextFile, AFileOfExactlyOneMegabyteIsRead)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("full.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(platform::kMaxTextFileBytes, 'a'));
    // Closed so the data is flushed before readTextFile opens the same file.
    file.close();
    const std::optional<QString> text = platform::readTextFile(file.fileName());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), platform::kMaxTextFileBytes);
}

// At least two `.txt` files must ship in the sample folder. Each must read to non-empty text of at
// most 160 characters, with no U+FFFD (nothing failed to decode) and no U+FEFF (a byte order mark
// was stripped, not kept as text).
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

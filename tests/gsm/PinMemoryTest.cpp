// The memory of refused PINs on its own: what it keeps, what it never keeps,
// and files it must not read.
#include "gsm/PinMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using gsm::PinMemory;

// Checks PinMemory, which records refused PINs per SIM or port key in a file, so a later instance
// reading the same path still refuses them. The first test writes through one instance and reads
// through a new one. It then checks that neither the PIN nor the key text appears in the file,
// that group and others cannot read it, and that forget clears only one key. The other tests check
// that a FIFO or a directory at the path reads as an empty memory without blocking, and how
// defaultPath follows XDG_STATE_HOME.
TEST(PinMemory, KeepsRefusalsPerSimAsHashesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kestasms/refused-pins");
    const QString sim = "ICCID 8949020012345678901";
    {
        PinMemory memory(path);
        EXPECT_FALSE(memory.refused(sim, "98765432"));
        EXPECT_TRUE(memory.remember(sim, "98765432"));
        EXPECT_TRUE(memory.remember("port /dev/ttyUSB0", "1111"));
    }
    PinMemory later(path);  // as a later run reads it
    EXPECT_TRUE(later.refused(sim, "98765432"));
    EXPECT_FALSE(later.refused(sim, "1234"));
    EXPECT_FALSE(later.refused("ICCID 8949020012345678902", "98765432"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("98765432"));
    EXPECT_FALSE(text.contains("8949020012345678901"));
    EXPECT_FALSE(text.contains("ttyUSB0"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    later.forget(sim);  // the SIM took a PIN
    EXPECT_FALSE(later.refused(sim, "98765432"));
    EXPECT_TRUE(later.refused("port /dev/ttyUSB0", "1111"));
}

TEST(PinMemory, ReadsNothingButASmallFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(PinMemory(fifo).refused("port x", "1234"));  // a FIFO would block a reader
    EXPECT_FALSE(PinMemory(dir.path()).refused("port x", "1234"));
    // A blocking read of the FIFO would hang far past this bound.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(PinMemory, LivesInTheUsersStateFolder)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // The variable is put back afterwards, or removed if it was unset, so later tests see the real
    // environment.
    qputenv("XDG_STATE_HOME", "/var/tmp/state-of-test");
    EXPECT_EQ(PinMemory::defaultPath(), "/var/tmp/state-of-test/kestasms/refused-pins");
    qputenv("XDG_STATE_HOME", "relative/state");  // not absolute: not taken
    EXPECT_EQ(PinMemory::defaultPath(), QDir::home().filePath(".local/state/kestasms/refused-pins"));
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

/*
 * Tests CBMWaveSound through a fake IWaveOutput that counts open files and keeps the end-of-play
 * callback, and tests CQtWaveOutput against real files. CBMWaveSound opens the device before any
 * file. It reports the output's text for an error, or kMsgWaveUnknownError when the output has
 * none. At the end of play it posts a CWaveNotifyEvent with the code to the window it was given.
 * CQtWaveOutput rejects missing and non-wave files on its own and loads Qt Multimedia only when it
 * first accepts a file. Without its plugin it reports that there is no device.
 */
#include "platform/sound/BMWaveSound.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

using testsupport::CTempDir;

namespace {

// The test sets the device result. A file opens only if its path ends in .wav; anything else gives
// file-not-found.
class CFakeWaveOutput final : public IWaveOutput
{
public:
    int OpenDevice() override { return m_nDeviceCode; }
    void CloseDevice() override {}
    int OpenFile(const QString& path) override
    {
        // Counts every call, failed ones included; CloseFile takes one off.
        ++m_nOpenFiles;
        return path.endsWith(".wav") ? 0 : kWaveErrorFileNotFound;
    }
    int Play(std::function<void(int)> onEnd) override
    {
        // Keeps the callback so the test can end playback when it chooses.
        m_onEnd = std::move(onEnd);
        return 0;
    }
    void CloseFile() override { --m_nOpenFiles; }
    QString ErrorText(int code) const override
    {
        return code == kWaveErrorFileNotFound ? "not found" : QString();
    }

    int m_nDeviceCode = 0;
    int m_nOpenFiles = 0;
    std::function<void(int)> m_onEnd;
};

// Records the code of each wave notification it receives and passes any other event to QObject.
class CNotifyWindow final : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != CWaveNotifyEvent::EventType())
            return QObject::event(event);
        m_codes << static_cast<CWaveNotifyEvent*>(event)->Code();
        return true;
    }
    QList<int> m_codes;
};

struct SSoundFixture
{
    // MakeOutput runs inside the initialiser of sound and keeps the raw pointer to the fake before
    // CBMWaveSound takes ownership. Because output is declared before sound, its nullptr
    // initialiser runs first and does not overwrite that pointer.
    SSoundFixture() : sound(MakeOutput())
    {
        sound.SetReporter([this](const QString& text) { shown << text; });
    }
    std::unique_ptr<IWaveOutput> MakeOutput()
    {
        auto fake = std::make_unique<CFakeWaveOutput>();
        output = fake.get();
        return fake;
    }
    CFakeWaveOutput* output = nullptr;
    CBMWaveSound sound;
    QStringList shown;
};

TEST(BMWaveSoundTest, ClosingWhatIsClosedDoesNothing)
{
    SSoundFixture f;
    // Closing with nothing open returns 0 and reports nothing.
    EXPECT_EQ(f.sound.CloseFile(), 0);
    EXPECT_EQ(f.sound.CloseDevice(), 0);
    EXPECT_TRUE(f.shown.isEmpty());
}

TEST(BMWaveSoundTest, DeviceErrorsAreShownAndLeaveTheDeviceClosed)
{
    SSoundFixture f;
    f.output->m_nDeviceCode = kWaveErrorNoDevice;
    EXPECT_EQ(f.sound.OpenDevice(), kWaveErrorNoDevice);
    // A failed open leaves the device id at 0.
    EXPECT_EQ(f.sound.GetDeviceId(), 0);
    EXPECT_EQ(f.shown, QStringList{kMsgWaveUnknownError}); // the fake has no text for it

    f.output->m_nDeviceCode = 0;
    EXPECT_EQ(f.sound.OpenDevice(), 0);
    EXPECT_NE(f.sound.GetDeviceId(), 0);
    // Opening an already open device again returns 0.
    EXPECT_EQ(f.sound.OpenDevice(), 0);
}

TEST(BMWaveSoundTest, WithoutASoundDevicePlayingFailsAndSaysSo)
{
    SSoundFixture f;
    f.output->m_nDeviceCode = kWaveErrorNoDevice;
    EXPECT_EQ(f.sound.PlayFile(nullptr, "ding.wav"), kWaveErrorNoDevice);
    EXPECT_EQ(f.sound.GetFileId(), 0);
    // With no device the file is never opened, so the fake's count stays at 0.
    EXPECT_EQ(f.output->m_nOpenFiles, 0);
    EXPECT_EQ(f.shown, QStringList{kMsgWaveUnknownError});
}

TEST(BMWaveSoundTest, MissingFileShowsItsTextAndOpensNothing)
{
    SSoundFixture f;
    EXPECT_EQ(f.sound.PlayFile(nullptr, "/nowhere/ding"), kWaveErrorFileNotFound);
    EXPECT_EQ(f.sound.GetFileId(), 0);
    EXPECT_EQ(f.shown, QStringList{"not found"});
}

TEST(BMWaveSoundTest, EndOfPlayIsPostedToTheWindowAndAReplayClosesTheOldFile)
{
    SSoundFixture f;
    CNotifyWindow window;
    ASSERT_EQ(f.sound.PlayFile(&window, "ding.wav"), 0);
    const int first = f.sound.GetFileId();
    EXPECT_NE(first, 0);
    ASSERT_EQ(f.sound.PlayFile(&window, "dong.wav"), 0);
    // The second play closed the first file, so exactly one is open, under a new id.
    EXPECT_EQ(f.output->m_nOpenFiles, 1);
    EXPECT_NE(f.sound.GetFileId(), first);

    // Ending playback posts the event; sendPostedEvents delivers it because no event loop runs
    // here.
    f.output->m_onEnd(0);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.m_codes, QList<int>{0});
    EXPECT_EQ(f.sound.CloseFile(), 0);
    EXPECT_EQ(f.output->m_nOpenFiles, 0);
}

TEST(QtWaveOutputTest, UnreadableOrForeignFilesAreRefusedBeforeAnythingPlays)
{
    CTempDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.FilePath("text.wav"), "this is no wave file"));
    CQtWaveOutput output;
    // Missing, non-wave and empty paths are rejected before any device is involved.
    EXPECT_EQ(output.OpenFile(dir.FilePath("missing.wav")), kWaveErrorFileNotFound);
    EXPECT_EQ(output.OpenFile(dir.FilePath("text.wav")), kWaveErrorBadFile);
    EXPECT_EQ(output.OpenFile(""), kWaveErrorFileNotFound);
    EXPECT_FALSE(output.ErrorText(kWaveErrorBadFile).isEmpty());

    CBMWaveSound sound;
    QStringList shown;
    sound.SetReporter([&](const QString& text) { shown << text; });
    EXPECT_EQ(sound.PlayFile(nullptr, dir.FilePath("missing.wav")), kWaveErrorFileNotFound);
    // A CBMWaveSound made without an output shows the same missing-file text as CQtWaveOutput.
    EXPECT_EQ(shown, QStringList{output.ErrorText(kWaveErrorFileNotFound)});
}

TEST(QtWaveOutputTest, QtMultimediaIsLoadedForTheFirstFileThatCanPlayAndNotBefore)
{
    CTempDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.FilePath("text.wav"), "this is no wave file"));
    // A wave header and no samples: enough to be handed to the player.
    QByteArray wave(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0", 44);
    ASSERT_TRUE(testsupport::WriteFile(dir.FilePath("empty.wav"), wave));

    // The library must not be loaded yet, which holds only while nothing earlier in this process
    // has played a file.
    ASSERT_FALSE(testsupport::LoadedInThisProcess("libQt6Multimedia"));
    // Constructing a CBMWaveSound alone must not load it either.
    CBMWaveSound idle;
    CQtWaveOutput output({QStringLiteral(KESTRO_SOUND_PLUGIN_DIR)});
    // A rejected file leaves the library unloaded.
    EXPECT_EQ(output.OpenFile(dir.FilePath("text.wav")), kWaveErrorBadFile);
    EXPECT_FALSE(testsupport::LoadedInThisProcess("libQt6Multimedia"));

    EXPECT_EQ(output.OpenFile(dir.FilePath("empty.wav")), 0);
    EXPECT_TRUE(testsupport::LoadedInThisProcess("libQt6Multimedia"));
    output.CloseFile();

    // Without its plugin nothing plays, and the user is told there is no device.
    CQtWaveOutput missing({dir.Path()});
    // The directory holds no plugin: the device and the file fail with the no-device code, and
    // play fails with the playback code.
    EXPECT_EQ(missing.OpenDevice(), kWaveErrorNoDevice);
    EXPECT_EQ(missing.OpenFile(dir.FilePath("empty.wav")), kWaveErrorNoDevice);
    EXPECT_EQ(missing.Play({}), kWaveErrorPlayback);
}

} // namespace

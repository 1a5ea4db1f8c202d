#pragma once
// The sound device that plays wave files. CQtWaveOutput plays through Qt Multimedia, which it
// loads in a plugin when a device or a file is first asked for, and must be used on the UI thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Error codes, numbered as the wave player's callers always knew them.
inline constexpr int kWaveErrorNoDevice = 266;
inline constexpr int kWaveErrorFileNotFound = 275;
inline constexpr int kWaveErrorPlayback = 277;
inline constexpr int kWaveErrorBadFile = 296;

class IWaveOutput
{
public:
    virtual ~IWaveOutput() = default;
    virtual int OpenDevice() = 0;
    virtual void CloseDevice() = 0;
    virtual int OpenFile(const QString& path) = 0;
    // Starts the open file; onEnd gets 0 when it played to its end, else an error code.
    virtual int Play(std::function<void(int)> onEnd) = 0;
    virtual void CloseFile() = 0;
    // Empty for a code it does not know.
    virtual QString ErrorText(int code) const = 0;
};

// What the sound plugin gives: the output that plays through Qt Multimedia.
class IWaveOutputPlugin
{
public:
    virtual ~IWaveOutputPlugin() = default;
    virtual std::unique_ptr<IWaveOutput> CreateOutput() = 0;
};

#define KESTRO_WAVE_OUTPUT_PLUGIN_IID "org.belmoro.kestro.WaveOutputPlugin/1.0"
Q_DECLARE_INTERFACE(IWaveOutputPlugin, KESTRO_WAVE_OUTPUT_PLUGIN_IID)

namespace kestro::sound {

// The plugin's file name without its suffix.
inline constexpr const char* kPluginName = "kestro_sound_multimedia";

// Beside the program, then its plugin folder.
QStringList PluginFolders();
// The text of an error code; empty for one it does not know.
inline QString WaveErrorText(int code)
{
    switch (code) {
    case kWaveErrorNoDevice:
        return QStringLiteral("No sound output device is available.");
    case kWaveErrorFileNotFound:
        return QStringLiteral("The wave file cannot be found or cannot be read.");
    case kWaveErrorPlayback:
        return QStringLiteral("The wave file could not be played.");
    case kWaveErrorBadFile:
        return QStringLiteral("The file is not a wave file that can be played.");
    default:
        return {};
    }
}

} // namespace kestro::sound

// Qt Multimedia and the sound server's libraries cost more than a megabyte from the moment they
// are loaded, and most runs never play a sound: the plugin is loaded for the first device or file
// asked for and kept for the rest of the run.
class CQtWaveOutput final : public IWaveOutput
{
public:
    explicit CQtWaveOutput(QStringList pluginFolders = kestro::sound::PluginFolders());
    ~CQtWaveOutput() override;

    int OpenDevice() override;
    void CloseDevice() override;
    int OpenFile(const QString& path) override;
    int Play(std::function<void(int)> onEnd) override;
    void CloseFile() override;
    QString ErrorText(int code) const override;

private:
    // The plugin's output; null where the plugin cannot be loaded (why goes to standard error).
    IWaveOutput* Output();

    QStringList m_pluginFolders;
    bool m_bTriedPlugin = false;
    std::unique_ptr<IWaveOutput> m_output;
};

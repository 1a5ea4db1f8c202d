/*
 * Finds and loads the sound plugin on first use and forwards each call of the wave output
 * interface to the output the plugin creates. Output() makes one attempt per object, so a missing
 * or broken plugin is reported to standard error once and every later call gets null. OpenFile
 * checks the file's first bytes itself before loading anything. Play, CloseFile and CloseDevice
 * only reach the plugin once an earlier OpenDevice or OpenFile has loaded it.
 */
#include "platform/sound/WaveOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>

namespace {

// A RIFF file whose form type is WAVE.
bool LooksLikeWave(const QByteArray& header)
{
    // The 12 bytes are "RIFF", a 4-byte size that is not looked at, and the form type; a file
    // under 12 bytes fails the size test.
    return header.size() >= 12 && header.startsWith("RIFF") && header.mid(8, 4) == "WAVE";
}

} // namespace

namespace kestro::sound {

QStringList PluginFolders()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // The program's own folder comes first, so a plugin there wins over one in plugins.
    return {dir, dir + QStringLiteral("/plugins")};
}

} // namespace kestro::sound

CQtWaveOutput::CQtWaveOutput(QStringList pluginFolders) : m_pluginFolders(std::move(pluginFolders)) {}

CQtWaveOutput::~CQtWaveOutput() = default;

IWaveOutput* CQtWaveOutput::Output()
{
    if (m_bTriedPlugin)
        return m_output.get();
    // Set before the search, so a failed load is not retried on the next call.
    m_bTriedPlugin = true;
    QString file;
    for (const QString& folder : m_pluginFolders) {
        const QString candidate =
            QDir(folder).filePath(QString::fromLatin1(kestro::sound::kPluginName) + QStringLiteral(".so"));
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "kestro: no sound: its plugin (%s) is not installed beside the program\n",
                     kestro::sound::kPluginName);
        return nullptr;
    }
    // The plugin stays loaded for the rest of the run, as the sound server's libraries expect.
    QPluginLoader loader(file);
    auto* plugin = qobject_cast<IWaveOutputPlugin*>(loader.instance());
    if (!plugin) {
        std::fprintf(stderr, "kestro: no sound: %s\n", qPrintable(loader.errorString()));
        return nullptr;
    }
    m_output = plugin->CreateOutput();
    return m_output.get();
}

int CQtWaveOutput::OpenDevice()
{
    IWaveOutput* output = Output();
    return output ? output->OpenDevice() : kWaveErrorNoDevice;
}

void CQtWaveOutput::CloseDevice()
{
    if (m_output)
        m_output->CloseDevice();
}

int CQtWaveOutput::OpenFile(const QString& path)
{
    CloseFile();
    // What is not a wave file is refused before anything is loaded to play it.
    QFile file(path);
    // An empty path is refused without trying to open it, and any file that cannot be opened for
    // reading counts as not found.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return kWaveErrorFileNotFound;
    if (!LooksLikeWave(file.read(12)))
        return kWaveErrorBadFile;
    IWaveOutput* output = Output();
    return output ? output->OpenFile(path) : kWaveErrorNoDevice;
}

int CQtWaveOutput::Play(std::function<void(int)> onEnd)
{
    // Before the plugin has been loaded by OpenDevice or OpenFile, Play returns
    // kWaveErrorPlayback.
    return m_output ? m_output->Play(std::move(onEnd)) : kWaveErrorPlayback;
}

void CQtWaveOutput::CloseFile()
{
    if (m_output)
        m_output->CloseFile();
}

QString CQtWaveOutput::ErrorText(int code) const
{
    return kestro::sound::WaveErrorText(code);
}

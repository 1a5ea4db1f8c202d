#pragma once
// The wave output of the sound plugin: plays through Qt Multimedia, on the UI thread.

#include "platform/sound/WaveOutput.h"

class QSoundEffect;

class CMultimediaWaveOutput final : public IWaveOutput
{
public:
    CMultimediaWaveOutput();
    ~CMultimediaWaveOutput() override;

    int OpenDevice() override;
    void CloseDevice() override {}
    // The file has been checked to be a wave file.
    int OpenFile(const QString& path) override;
    int Play(std::function<void(int)> onEnd) override;
    void CloseFile() override;
    QString ErrorText(int code) const override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

class CMultimediaWaveOutputPlugin final : public QObject, public IWaveOutputPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KESTRO_WAVE_OUTPUT_PLUGIN_IID)
    Q_INTERFACES(IWaveOutputPlugin)
public:
    std::unique_ptr<IWaveOutput> CreateOutput() override;
};

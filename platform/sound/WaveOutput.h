#pragma once
// The sound device that plays wave files. CQtWaveOutput plays through Qt Multimedia and must be
// used on the UI thread.

#include <QString>

#include <functional>
#include <memory>

class QSoundEffect;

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

class CQtWaveOutput final : public IWaveOutput
{
public:
    CQtWaveOutput();
    ~CQtWaveOutput() override;

    int OpenDevice() override;
    void CloseDevice() override {}
    int OpenFile(const QString& path) override;
    int Play(std::function<void(int)> onEnd) override;
    void CloseFile() override;
    QString ErrorText(int code) const override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

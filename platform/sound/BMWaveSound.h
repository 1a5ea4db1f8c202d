#pragma once
// Plays a wave file and tells a window when it ends, by posting a CWaveNotifyEvent to it.
// UI thread only: callers on other threads hand their sounds to the UI thread.

#include "platform/sound/WaveOutput.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

inline constexpr const char* kMsgWaveUnknownError = "Unknown Error";

class CWaveNotifyEvent final : public QEvent
{
public:
    CWaveNotifyEvent(int fileId, int code) : QEvent(EventType()), m_nFileId(fileId), m_nCode(code) {}
    static QEvent::Type EventType();
    int FileId() const { return m_nFileId; }
    // 0 when the file played to its end.
    int Code() const { return m_nCode; }

private:
    int m_nFileId = 0;
    int m_nCode = 0;
};

class CBMWaveSound : public QObject
{
    Q_OBJECT
public:
    explicit CBMWaveSound(QObject* parent = nullptr);
    explicit CBMWaveSound(std::unique_ptr<IWaveOutput> output, QObject* parent = nullptr);
    ~CBMWaveSound() override;

    int OpenDevice();
    int CloseDevice();
    int PlayFile(QObject* notifyWindow, const QString& path);
    int CloseFile();
    void ShowError(int code);

    int GetDeviceId() const { return m_nDevice; }
    int GetFileId() const { return m_nFile; }
    // Tells the user; by default a message box.
    void SetReporter(std::function<void(const QString&)> reporter) { m_reporter = std::move(reporter); }

private:
    std::unique_ptr<IWaveOutput> m_output;
    int m_nDevice = 0;
    int m_nFile = 0;
    int m_nNextFileId = 2; // 1 is the device
    std::function<void(const QString&)> m_reporter;
};

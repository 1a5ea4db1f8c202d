#pragma once
// Runs an external program to its end under the progress dialog: the window stays painted while
// it runs, and Cancel ends the program.

#include "exchange/ImpExpTask.h"
#include "platform/shell/RunAndWait.h"

class CRunProgramTask final : public CImpExpTask
{
public:
    explicit CRunProgramTask(SRunRequest request) : m_request(std::move(request)) {}

    // 1 when the program started and ended by itself with exit code 0, else 0 (the outcome
    // message says why, unless the user cancelled).
    int Run() override;
    const SRunResult& GetResult() const { return m_result; }

private:
    SRunRequest m_request;
    SRunResult m_result;
};

#include "platform/http/HttpClient.h"

QByteArray SHttpResult::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool SHttpResult::HasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::vector<SHttpResult> IHttpClient::PerformAll(const std::vector<SHttpRequest>& requests)
{
    std::vector<SHttpResult> results;
    results.reserve(requests.size());
    for (const SHttpRequest& request : requests)
        results.push_back(Perform(request));
    return results;
}

// The reader of a calendar server's XML answers, fed anything: it must
// read or refuse, never crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "sync/multistatus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<dav::Multistatus> answer = dav::read_multistatus(body))
        for (const dav::Response& r : answer->responses)
            (void)dav::path_of_href(r.path);
    (void)dav::error_conditions(body);
    return 0;
}

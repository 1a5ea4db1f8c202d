// The bookmark drag data decoder: it takes exactly what the encoder writes and nothing else.
#include "foundation/util/UrlDataSource.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    if (const std::optional<QList<quint32>> ids = DecodeUrlDragData(bytes))
        fuzzsupport::Expect(EncodeUrlDragData(*ids) == bytes, "decoded drag data encodes otherwise");

    QList<quint32> ids;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        quint32 id = 0;
        std::memcpy(&id, data + i, 4);
        ids.append(id);
    }
    fuzzsupport::Expect(DecodeUrlDragData(EncodeUrlDragData(ids)) == ids, "encoded ids decode otherwise");
    return 0;
}
